"""The "Utilidades" options through the real program in tmux, on the demo company: "2.
Reconstruir Indices" answered "N" and then "S" (every index file built again); "3. Borrar
información" left with Esc on the date, then answered "N", then a date refused (31-02-26)
and typed again (01-11-26) and "S": the headers and lines left, read with dbfread, are those
dated on or after 1-11-26, none deleted; the bar comes back and "Salir" ends with status 0.
Then the program starts again on the purged data and leaves.

  maintenance_test.py TAKU MKDATA

Skips (77) without tmux or dbfread.
"""

import datetime
import os
import subprocess
import sys

from taku_test import (SKIP, Check, exit_status, in_new_datadir, leave, start, table_file,
                       wait_bar, wait_frame)

INDEX_FILES = ["ARTIC.NT1", "ARTIC.NT2", "CLIENTES.NT1", "CLIENTES.NT2", "ALBARAN.NT1",
               "ALBARAN.NT2", "ALBARAN.NT3", "ALBARAN.NT4", "ALBARAN.NT5", "DESGLOSE.NT1",
               "DESGLOSE.NT2", "DESGLOSE.NT3", "DESGLOSE.NT4", "IMPRES.NT1", "FORMUL.NT1"]

READ = r"""
import sys
from dbfread import DBF
for name in ('albaran.dbf', 'desglose.dbf'):
    t = DBF(sys.argv[1] + '/' + name, encoding='cp850', load=True)
    print(name, len(t.deleted), ' '.join(str(r['FECHA']) for r in t.records))
"""


def documents(datadir):
    """{table: (deleted records, [dates])}, read with dbfread."""
    out = subprocess.run(["/usr/bin/python3", "-c", READ, datadir], check=True,
                         capture_output=True, text=True, timeout=60).stdout
    result = {}
    for line in out.splitlines():
        name, deleted, *dates = line.split(" ")
        result[name] = (int(deleted), dates)
    return result


def index_state(datadir):
    """{index file: inode}; missing ones left out."""
    state = {}
    for name in INDEX_FILES:
        path = table_file(datadir, name)
        if path:
            state[name] = os.stat(path).st_ino
    return state


def open_option(pane, downs):
    """From the bar: "Utilidades" and the option `downs` rows below the first."""
    pane.keys("U")
    wait_frame(pane, 2)
    for _ in range(downs):
        pane.keys("Down")
    pane.keys("Enter")


def back_on_bar(pane):
    """Waits until the program reads keys on the bar again: the bar shows while an option
    still works on the files, but a list opens only once the menu reads the key."""
    wait_bar(pane)
    pane.keys("U")
    wait_frame(pane, 2)
    pane.keys("Escape")
    wait_bar(pane)


def wait_question(pane):
    pane.wait_for(lambda s: any("Confirme operación (S/N)" in r for r in s), "the question")


def wait_panel(pane):
    pane.wait_for(lambda s: "BORRAR INFORMACION DE FACTURACION" in s[2] and
                  "Fecha límite a borrar: 01-01-80" in s[9], "the purge panel")
    pane.wait_text(24, "Especifique la fecha límite o pulse <ESC> para cancelar.")


def run(taku, datadir):
    check = Check()
    before = documents(datadir)
    limit = datetime.date(2026, 11, 1)
    expected = {name: [d for d in dates if d != "None" and datetime.date.fromisoformat(d) >= limit]
                for name, (_, dates) in before.items()}
    check.that(all(0 < len(expected[n]) < len(before[n][1]) for n in expected),
               "the demo has documents on both sides of the limit")

    pane = start("taku-maint", datadir, [taku, "TAKU"])
    try:
        first = pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s) or
                              any("Salir" in r for r in s[1:2]), "the colour question or the bar")
        if any("¿Tiene Monitor Color?" in r for r in first):
            pane.keys("Enter")
        back_on_bar(pane)
        indexes = index_state(datadir)
        check.that(sorted(indexes) == sorted(INDEX_FILES), f"every index file at the start: {indexes}")

        # Reconstruir Indices: "N" changes nothing, "S" builds every index file again.
        for answer in ("N", "S"):
            open_option(pane, 1)
            wait_question(pane)
            pane.keys(answer)
            back_on_bar(pane)
            if answer == "N":
                check.that(index_state(datadir) == indexes, "N leaves the index files")
        rebuilt = index_state(datadir)
        check.that(sorted(rebuilt) == sorted(INDEX_FILES), f"every index file back: {rebuilt}")

        # Borrar información: Esc on the date, then "N", change nothing.
        open_option(pane, 2)
        wait_panel(pane)
        pane.keys("Escape")
        back_on_bar(pane)
        open_option(pane, 2)
        wait_panel(pane)
        pane.literal("010196")
        wait_question(pane)
        pane.keys("N")
        back_on_bar(pane)
        check.that(documents(datadir) == before, "Esc and N leave the documents")
        check.that(index_state(datadir) == rebuilt, "Esc and N leave the index files")

        # A date that is no date stays in the field; typed again, then "S".
        open_option(pane, 2)
        wait_panel(pane)
        pane.literal("310226")
        pane.wait_text(9, "Fecha límite a borrar: 31-02-26")
        pane.keys("Enter")
        screen = pane.wait_text(9, "Fecha límite a borrar: 31-02-26")
        check.that(not any("Confirme operación" in r for r in screen), "31-02-26 refused")
        pane.keys("Home")
        pane.literal("011126")
        wait_question(pane)
        pane.keys("S")
        back_on_bar(pane)
        after = documents(datadir)
        for name in expected:
            check.that(after[name] == (0, expected[name]),
                       f"{name} after the purge: {after[name]}, expected {expected[name]}")
        check.that(sorted(index_state(datadir)) == sorted(INDEX_FILES), "every index file after the purge")
        check.that(not any(n.startswith("purga_") for n in os.listdir(datadir)), "no scratch file left")

        # The notes are there to see: the customer notes open on one of them.
        pane.keys("F")
        wait_frame(pane, 1)
        pane.keys("Down", "Enter")
        screen = pane.wait_for(lambda s: any("ALBARANES DE CLIENTES" in r for r in s), "the notes")
        pane.wait_text(24, "<F10> Fin")
        pane.keys("F10")
        back_on_bar(pane)
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")
    finally:
        pane.close()

    # The program starts again on the purged data.
    pane = start("taku-maint2", datadir, [taku, "TAKU"])
    try:
        back_on_bar(pane)
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after a second start")
    finally:
        pane.close()
    check.that(documents(datadir) == after, "the second start changes no document")
    return check.done()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if subprocess.run(["/usr/bin/python3", "-c", "import dbfread"], capture_output=True).returncode != 0:
        print("dbfread (python3-dbfread) is not installed: skipped")
        return SKIP
    return in_new_datadir(mkdata, "demo", "taku-maint-e2e-", lambda d: run(taku, d))


if __name__ == "__main__":
    sys.exit(main())
