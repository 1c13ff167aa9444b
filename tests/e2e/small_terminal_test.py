"""The taku program in tmux on a terminal smaller than 80x25: no key reaches it.

  small_terminal_test.py TAKU MKDATA start       started in a 70x20 terminal (a new
                                                company), the colour question hidden
                                                behind the size message takes no key; made
                                                80x25, the question is there and answers
  small_terminal_test.py TAKU MKDATA customers   the customers screen of the demo company:
                                                the terminal shrunk, F4 and S typed (dropped
                                                with a beep each), made big again: the
                                                screen is back, the customer still there

Each dropped key rings the bell; tmux's alert-bell hook counts the bells in a file, so the
test knows the program has read (and dropped) a key before it goes on.
"""

import os
import sys
import time

from taku_test import (COLOUR_QUESTION, SKIP, Check, back_and_leave, exit_status,
                       in_new_datadir, leave, start, table_file, to_bar, wait_bar, wait_frame)

TOO_SMALL = "La pantalla debe tener al menos 80 columnas y 25 líneas."
QUESTION = COLOUR_QUESTION


def count_bells(pane, bells_file):
    pane.run("set-hook", "-g", "alert-bell", f'run-shell "echo bell >> {bells_file}"')


def bells(bells_file):
    if not os.path.exists(bells_file):
        return 0
    with open(bells_file) as f:
        return len(f.read().split())


def wait_bells(bells_file, n, timeout=10.0):
    deadline = time.monotonic() + timeout
    while bells(bells_file) < n:
        if time.monotonic() > deadline:
            raise AssertionError(f"waited for {n} bells, heard {bells(bells_file)}")
        time.sleep(0.02)


def start_small(taku, datadir):
    check = Check()
    bells_file = os.path.join(os.path.dirname(datadir), "bells")
    pane = start("taku-small", datadir, [taku, "TAKU"], size=(70, 20))
    try:
        count_bells(pane, bells_file)
        pane.wait_text(0, TOO_SMALL)
        # "N" would answer the question with no colour, Enter with colour: both dropped.
        pane.keys("N")
        wait_bells(bells_file, 1)
        pane.keys("Enter")
        wait_bells(bells_file, 2)
        check.that(not any(QUESTION in r for r in pane.text()), "the question hidden")
        pane.resize(80, 25)
        screen = pane.wait_for(lambda s: any(QUESTION in r for r in s), "the question")
        check.that(not any(TOO_SMALL in r for r in screen), "the size message gone")
        pane.keys("N")  # monochrome
        wait_bar(pane)
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")
    finally:
        pane.close()
    return check.done()


def customers(datadir):
    from dbfread import DBF
    return [r["CUENTA"].rstrip() for r in DBF(table_file(datadir, "clientes.dbf"),
                                              encoding="cp850")]


def delete_while_small(taku, datadir):
    check = Check()
    before = customers(datadir)
    bells_file = os.path.join(os.path.dirname(datadir), "bells")
    pane = start("taku-small-cust", datadir, [taku, "TAKU"])
    try:
        to_bar(pane)
        pane.keys("Enter")  # Almacén
        wait_frame(pane, 0)
        pane.keys("Down", "Enter")  # 2. Entidades
        pane.wait_text(2, "FICHERO DE CLIENTES Y PROVEEDORES")
        shown = pane.wait_text(24, "<F4> Bajas")
        code = shown[4][10:17]
        count_bells(pane, bells_file)
        pane.resize(70, 20)
        pane.wait_text(0, TOO_SMALL)
        pane.keys("F4")
        wait_bells(bells_file, 1)
        pane.keys("S")
        wait_bells(bells_file, 2)
        pane.resize(80, 25)
        screen = pane.wait_for(lambda s: "FICHERO DE CLIENTES Y PROVEEDORES" in s[2] and
                               "<F4> Bajas" in s[24], "the customers screen redrawn")
        check.that(screen[4][10:17] == code, f"customer {code} still shown:\n" + "\n".join(screen))
        check.that(not any("Confirme" in r for r in screen), "no question asked")
        # Input resumes: F4 asks now, and N keeps the customer.
        pane.keys("F4")
        pane.wait_for(lambda s: any("Confirme borrado de la entidad (S/N)" in r for r in s),
                      "the delete question")
        pane.keys("N")
        pane.wait_for(lambda s: not any("Confirme" in r for r in s), "the question gone")
        back_and_leave(pane, check)
    finally:
        pane.close()
    after = customers(datadir)
    check.that(after == before, f"no customer deleted: {len(before)} before, {len(after)} after")
    return check.done()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    taku, mkdata, what = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    if what == "start":
        return in_new_datadir(mkdata, "empty", "taku-small-e2e-",
                              lambda datadir: start_small(taku, datadir))
    try:
        import dbfread  # noqa: F401
    except ImportError:
        print("python3-dbfread is not installed: skipped")
        return SKIP
    return in_new_datadir(mkdata, "demo", "taku-small-e2e-",
                          lambda datadir: delete_while_small(taku, datadir))


if __name__ == "__main__":
    sys.exit(main())
