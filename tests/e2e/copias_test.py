"""The copies through the real programs in tmux, on the demo data directory:

  - taku is left through "Salir": today's copy is in the folder "copias" beside the data
    directory; `unzip -t` passes it and dbfread opens every table in it;
  - leaving again the same day takes no second copy;
  - while taku runs, `copias restaurar` and `copias hacer` are refused;
  - the data are changed and damaged, and `copias restaurar` is used as a user would (a date
    that does not exist, a day without a copy, a wrong answer, then "S"): every file is the
    copy's again, byte for byte, and the former files are in the folder "anteriores-...";
  - taku starts on the restored data and shows the customers it showed before.

  copias_test.py TAKU MKDATA COPIAS
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import time

from taku_test import (SKIP, Check, exit_status, in_new_datadir, leave, start, wait_bar,
                       wait_frame, wrapped)

GOODBYE = "Gracias por usar ZOL Velmora"
COPY_NAME = re.compile(r"^VELMORA-SUMINISTROS_VELMORA_S\.L-(\d{4})-(\d{2})-(\d{2})-(\d{4})\.zip$")


def files_of(folder):
    """The regular files directly in `folder`, name -> bytes."""
    out = {}
    for e in os.scandir(folder):
        if e.is_file(follow_symlinks=False):
            with open(e.path, "rb") as f:
                out[e.name] = f.read()
    return out


def copies_in(folder):
    return sorted(n for n in os.listdir(folder) if COPY_NAME.match(n)) if os.path.isdir(folder) else []


def customers_screen(pane):
    """From the bar: "Almacén" -> "2. Entidades", the screen's rows 2-22, then F10 back."""
    pane.keys("Enter")
    wait_frame(pane, 0)
    pane.keys("Down", "Enter")
    pane.wait_text(2, "FICHERO DE CLIENTES Y PROVEEDORES")
    screen = pane.wait_text(24, "<F3> Altas")
    pane.keys("F10")
    wait_bar(pane)
    return screen[2:23]


def other_window(pane, name, args, status_file):
    """Runs `args` in a second window of the pane's tmux server; its screen reader."""
    command = " ".join(f"'{c}'" for c in wrapped(args, status_file))
    pane.run("new-window", "-d", "-t", "t:", "-n", name, command)
    # (with the lines scrolled off: tmux scrolls a dead pane to write its notice)
    return lambda: pane.run("capture-pane", "-t", f"t:{name}", "-p", "-N", "-S", "-100").split("\n")


def wait_in(pane, read, text, what, timeout=10.0):
    """Waits until the screen `read` gives shows `text`; returns it."""
    deadline = time.monotonic() + timeout
    while True:
        screen = read()
        if any(text in r for r in screen):
            return screen
        if time.monotonic() > deadline:
            raise AssertionError(f"waited for {what}; the window shows:\n" + "\n".join(screen))
        time.sleep(0.02)


def scenario(taku, copias, datadir):
    check = Check()
    root = os.path.dirname(datadir)
    folder = os.path.join(root, "copias")
    today = datetime.date.today()

    # 1. The first day's work ends through "Salir": the copy is made.
    pane = start("copias-first", datadir, [taku, "TAKU"])
    try:
        pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s), "the colour question")
        pane.keys("Enter")
        wait_bar(pane)
        before = customers_screen(pane)
        check.that(any(r.strip() for r in before[2:]), "the demo customers on screen")
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")
        check.that(any(GOODBYE in r for r in pane.text()), "the goodbye box after the copy")
    finally:
        pane.close()
    after_day = datetime.date.today()
    copies = copies_in(folder)
    check.that(len(copies) == 1, f"one copy in {folder}: {os.listdir(folder) if os.path.isdir(folder) else 'no folder'}")
    if len(copies) != 1:
        return check.done()
    copy = os.path.join(folder, copies[0])
    y, m, d, _ = COPY_NAME.match(copies[0]).groups()
    check.that(datetime.date(int(y), int(m), int(d)) in (today, after_day), f"today's copy: {copies[0]}")
    check.that(sorted(os.listdir(folder)) == copies, f"nothing else in the folder: {os.listdir(folder)}")

    # It reads back with unzip, and every table of it opens with dbfread.
    test = subprocess.run(["unzip", "-t", copy], capture_output=True, text=True)
    check.that(test.returncode == 0 and "No errors detected" in test.stdout, "unzip -t:\n" + test.stdout)
    extracted = os.path.join(root, "extraido")
    subprocess.run(["unzip", "-q", copy, "-d", extracted], check=True)
    from dbfread import DBF
    counts = {}
    for name in sorted(os.listdir(extracted)):
        if name.lower().endswith(".dbf"):
            try:
                counts[name.lower()] = len(list(DBF(os.path.join(extracted, name), encoding="cp850")))
            except Exception as e:  # a table the reader cannot open
                check.that(False, f"dbfread opens {name}: {e}")
    for table in ("clientes.dbf", "artic.dbf", "albaran.dbf", "desglose.dbf", "paramsa.dbf", "impres.dbf"):
        check.that(counts.get(table, 0) > 0, f"{table} in the copy with records: {counts}")
    check.that("formul.dbf" in counts and "dtemp.dbf" in counts, f"the empty tables too: {counts}")
    copied = files_of(extracted)
    check.that(copied == files_of(datadir), "the copy holds every file of the data directory as it was left")

    # 2. Leaving again the same day takes no second copy; while taku runs, copias is refused.
    pane = start("copias-second", datadir, [taku, "TAKU"])
    try:
        wait_bar(pane)
        for order in ("restaurar", "hacer"):
            status = os.path.join(root, f"refused-{order}.status")
            read = other_window(pane, order, [copias, order], status)
            screen = wait_in(pane, read, "el programa está en marcha", f"copias {order} refused")
            check.that(exit_status(status) == 1, f"copias {order} refused with status 1:\n" + "\n".join(screen))
        wait_bar(pane)
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "second run ends with 0")
    finally:
        pane.close()
    copy_day = datetime.date(int(y), int(m), int(d))
    if datetime.date.today() == copy_day:  # (past midnight the next day's copy is due)
        check.that(copies_in(folder) == copies, f"no second copy the same day: {copies_in(folder)}")

    # 3. Change and damage the data.
    with open(os.path.join(datadir, "artic.dbf"), "r+b") as f:
        f.seek(600)
        f.write(b"\xff" * 300)
    os.remove(os.path.join(datadir, "CLIENTES.NT1"))
    with open(os.path.join(datadir, "basura.txt"), "wb") as f:
        f.write(b"basura")
    damaged = files_of(datadir)

    # 4. Restore as a user would.
    pane = start("copias-restore", datadir, [copias, "restaurar"])
    try:
        pane.wait_for(lambda s: any("Fecha de la copia que quiere restaurar" in r for r in s), "the date question")
        check.that(any(copies[0] in r for r in pane.text()), "the copy listed")
        pane.literal("31-02-2026")
        pane.keys("Enter")
        pane.wait_for(lambda s: any("Fecha no válida: 31-02-2026" in r for r in s), "a date that does not exist")
        pane.literal("01-01-01")
        pane.keys("Enter")
        pane.wait_for(lambda s: any("No hay ninguna copia del 01-01-2001" in r for r in s), "a day without a copy")
        pane.literal(f"{int(d):02d}-{int(m):02d}-{int(y) % 100:02d}")
        pane.keys("Enter")
        pane.wait_for(lambda s: any("¿Restaurar la copia? (S/N)" in r for r in s), "the confirmation")
        pane.literal("quizá")
        pane.keys("Enter")
        pane.wait_for(lambda s: any("Conteste S (sí) o N (no)." in r for r in s), "a wrong answer")
        pane.literal("s")
        pane.keys("Enter")
        screen = pane.wait_for(lambda s: any("restaurada:" in r for r in s), "the restore done")
        check.that(exit_status(pane.status_file) == 0, "copias restaurar ends with 0:\n" + "\n".join(screen))
    finally:
        pane.close()
    check.that(files_of(datadir) == copied, "every file byte for byte as copied")
    aside = [n for n in os.listdir(datadir) if n.startswith("anteriores-")]
    check.that(len(aside) == 1, f"one folder of former files: {aside}")
    if aside:
        check.that(files_of(os.path.join(datadir, aside[0])) == damaged, "the former files, moved aside")

    # 5. The program starts on the restored data and shows what it showed.
    pane = start("copias-restored", datadir, [taku, "TAKU"])
    try:
        wait_bar(pane)
        check.that(customers_screen(pane) == before, "the customers' screen as before")
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "the restored program ends with 0")
    finally:
        pane.close()
    return check.done()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    taku, mkdata, copias = (os.path.abspath(a) for a in sys.argv[1:4])
    if shutil.which("unzip") is None:
        print("unzip is not installed: skipped")
        return SKIP
    return in_new_datadir(mkdata, "demo", "velmora-copias-", lambda d: scenario(taku, copias, d))


if __name__ == "__main__":
    sys.exit(main())
