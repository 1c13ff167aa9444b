"""The taku program in tmux, on a data directory made by mkdata --empty.

  taku_test.py TAKU MKDATA no-argument   the two-line fatal box, exit status 0
  taku_test.py TAKU MKDATA first-start   colour question once, tables and indexes made, the
                                         bar and every pull-down list, walking, Esc, Salir
  taku_test.py TAKU MKDATA second-taku   a second program on the same directory stops at
                                         the start-up failure report and changes nothing
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from tmux_pane import Pane

TITLES = [(1, "Almacén"), (15, "Facturación"), (33, "Utilidades"), (50, "Instalación"),
          (68, "Salir")]
# Each list's frame: (bottom row, left column, right column); the top row is 2.
FRAMES = [(5, 1, 18), (8, 15, 46), (6, 33, 59), (5, 50, 76), (4, 53, 79)]
GOODBYE = "Gracias por usar ZOL Velmora"
REPORT = "No se pueden abrir todos los ficheros que requiere el programa."


class Check:
    def __init__(self):
        self.failures = []

    def that(self, ok, what):
        if not ok:
            self.failures.append(what)

    def done(self):
        for f in self.failures:
            print("FAILED:", f)
        return 1 if self.failures else 0


def wrapped(args, status_file):
    """The command line that runs `args` and writes its exit status to `status_file` (tmux
    may mark a pane dead before it has the status)."""
    return ["sh", "-c", f'"$0" "$@"; echo $? > {status_file}.tmp; mv {status_file}.tmp {status_file}'] + args


def exit_status(status_file):
    """The exit status of the program once it has ended (waits for the end)."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(status_file):
            with open(status_file) as f:
                return int(f.read().strip())
        time.sleep(0.02)
    raise AssertionError("the program did not end")


SKIP = 77


def table_file(datadir, name):
    """The file `name` of the data directory, found without regard to letter case."""
    for entry in os.listdir(datadir):
        if entry.lower() == name.lower():
            return os.path.join(datadir, entry)
    return None


def in_new_datadir(mkdata, kind, prefix, test):
    """Runs test(datadir) on a data directory made by `mkdata --<kind>` in a temporary folder,
    removed afterwards; returns its exit code.  Without tmux the test is skipped."""
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped")
        return SKIP
    tmp = tempfile.mkdtemp(prefix=prefix)
    try:
        datadir = os.path.join(tmp, "empresa")
        subprocess.run([mkdata, "--" + kind, datadir], check=True, capture_output=True)
        return test(datadir)
    finally:
        os.chdir("/")
        shutil.rmtree(tmp, ignore_errors=True)


def cell(screen, row, col):
    line = screen[row]
    return line[col] if col < len(line) else " "


def frame_at(screen, bottom, left, right):
    return (cell(screen, 2, left) == "┌" and cell(screen, 2, right) == "┐" and
            cell(screen, bottom, left) == "└" and cell(screen, bottom, right) == "┘")


def wait_frame(pane, n):
    bottom, left, right = FRAMES[n]
    return pane.wait_for(lambda s: frame_at(s, bottom, left, right), f"the list of {TITLES[n][1]}")


def wait_bar(pane):
    def bar(s):
        return all(s[1][c:c + len(t)] == t for c, t in TITLES) and not any(
            frame_at(s, *f) for f in FRAMES)
    return pane.wait_for(bar, "the menu bar alone")


def wait_stable(pane, predicate, what):
    """Waits until the predicate holds on two captures in a row."""
    pane.wait_for(predicate, what)
    return pane.wait_for(predicate, what)


def leave(pane):
    """From the bar: "Salir", its option, and "S" to the question."""
    pane.keys("S")
    wait_frame(pane, 4)
    pane.keys("Enter")
    pane.wait_for(lambda s: any("Finalizar ejecución" in r for r in s), "the question")
    pane.keys("S")


def back_and_leave(pane, check):
    """From a screen: F10 back to the bar, "Salir", and the program ends with 0."""
    pane.keys("F10")
    wait_bar(pane)
    leave(pane)
    check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")


KEY_TO_GO_ON = "Pulse una tecla para continuar"


def file_box(pane, name, timeout=20):
    """A print job to a file has ended: the box that names the file `name` and waits for a
    key is on the screen; Enter closes it.  Returns the screen with the box."""
    screen = pane.wait_for(lambda s: any(name in r for r in s) and
                           any(KEY_TO_GO_ON in r for r in s), f"the box naming {name}",
                           timeout=timeout)
    pane.keys("Enter")
    pane.wait_for(lambda s: not any(KEY_TO_GO_ON in r for r in s), "the box closed")
    return screen


COLOUR_QUESTION = "¿Tiene Monitor Color?"


def to_bar(pane):
    """From the start to the menu bar: the colour question, when the company asks it, answered
    with colour."""
    first = pane.wait_for(lambda s: any(COLOUR_QUESTION in r for r in s) or
                          any("Salir" in r for r in s[1:2]), "the colour question or the bar")
    if any(COLOUR_QUESTION in r for r in first):
        pane.keys("Enter")
    return wait_bar(pane)


def start(pane_name, datadir, args, size=(80, 25)):
    """The program in its own tmux server, in the data directory, on a terminal of `size`
    (columns, rows); its exit status goes to the file pane.status_file."""
    os.chdir(datadir)
    status_file = os.path.join(os.path.dirname(datadir), pane_name + ".status")
    pane = Pane(wrapped(args, status_file), pane_name, size=size)
    pane.status_file = status_file
    return pane


def no_argument(taku, datadir):
    check = Check()
    pane = start("taku-noarg", datadir, [taku])
    try:
        screen = pane.wait_for(lambda s: any("      TAKU" in r for r in s), "the fatal box")
        check.that(any("Para entrar en el programa debe ejecutar el comando:" in r for r in screen),
                   "first line of the fatal box")
        check.that(exit_status(pane.status_file) == 0, "exit status 0")
        check.that(not os.path.exists(os.path.join(datadir, "artic.dbf")), "nothing created")
    finally:
        pane.close()
    return check.done()


def first_start(taku, datadir):
    check = Check()
    pane = start("taku-first", datadir, [taku, "TAKU"])
    try:
        screen = pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s),
                               "the colour question")
        pane.keys("Enter")
        wait_bar(pane)
        # (the bar on row 1 may be on the pane before the rows below it have arrived)
        screen = pane.wait_for(lambda s: "VELMORA (VERSION MONOUSUARIO)" in s[18], "the banner title")
        check.that("Elija una opción con <Flechas> ó Letra mayúscula." in screen[0], "message line")
        for name in ["artic.dbf", "clientes.dbf", "albaran.dbf", "desglose.dbf", "dtemp.dbf",
                     "formul.dbf", "ARTIC.NT1", "ARTIC.NT2", "CLIENTES.NT1", "CLIENTES.NT2",
                     "ALBARAN.NT1", "ALBARAN.NT2", "ALBARAN.NT3", "ALBARAN.NT4", "ALBARAN.NT5",
                     "DESGLOSE.NT1", "DESGLOSE.NT2", "DESGLOSE.NT3", "DESGLOSE.NT4"]:
            check.that(os.path.exists(os.path.join(datadir, name)), f"{name} made")
        # Made from the templates as a new installation: no upgrade, so no ".old" copies.
        check.that(not any(n.endswith(".old") for n in os.listdir(datadir)), "no upgrade ran")

        # Every list, walking right from Almacén round to Almacén again.
        pane.keys("Enter")
        for n in list(range(5)) + [0]:
            wait_frame(pane, n)
            pane.keys("Right")
        # That was Almacén ... Salir, Almacén, and now Facturación again.
        wait_frame(pane, 1)
        pane.keys("Left")
        wait_frame(pane, 0)
        pane.keys("Left")
        wait_frame(pane, 4)  # wraps to Salir
        pane.keys("Escape")
        wait_bar(pane)
        # Esc on the bar does nothing.
        pane.keys("Escape")
        wait_stable(pane, lambda s: all(s[1][c:c + len(t)] == t for c, t in TITLES),
                    "the bar after Esc")
        check.that(not os.path.exists(pane.status_file), "still running after Esc on the bar")

        # Salir, No: back on the bar on Salir (Enter opens Salir's list again).
        pane.keys("S")
        wait_frame(pane, 4)
        pane.keys("Enter")
        pane.wait_for(lambda s: any("Finalizar ejecución del programa ? (S/N)" in r for r in s),
                      "the question")
        pane.keys("N")
        wait_bar(pane)
        pane.keys("Enter")
        wait_frame(pane, 4)
        pane.keys("Enter")
        pane.wait_for(lambda s: any("Finalizar ejecución del programa ? (S/N)" in r for r in s),
                      "the question again")
        pane.keys("S")
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")
        screen = pane.text()
        check.that(any(GOODBYE in r for r in screen), "the goodbye box stays on screen")
    finally:
        pane.close()

    # The next start asks nothing.
    pane = start("taku-again", datadir, [taku, "TAKU"])
    try:
        wait_bar(pane)
        check.that(not any("¿Tiene Monitor Color?" in r for r in pane.text()), "asked once only")
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "second run ends with 0")
    finally:
        pane.close()
    return check.done()


def snapshot(datadir):
    return {e.name: (e.stat().st_size, e.stat().st_mtime_ns) for e in os.scandir(datadir)}


def second_taku(taku, datadir):
    check = Check()
    pane = start("taku-second", datadir, [taku, "TAKU"])
    try:
        pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s), "the question")
        pane.keys("Enter")
        wait_bar(pane)
        before = snapshot(datadir)
        second_status = os.path.join(os.path.dirname(datadir), "second.status")
        command = " ".join(f"'{c}'" for c in wrapped([taku, "TAKU"], second_status))
        pane.run("new-window", "-d", "-t", "t:", "-n", "second", command)

        def second_screen():
            return pane.run("capture-pane", "-t", "t:second", "-p", "-N").split("\n")[:25]

        # Read once the second program has ended: its whole report is on the pane then.
        check.that(exit_status(second_status) == 0, "second program ends with 0")
        screen = second_screen()
        # (tmux scrolls a dead pane up one line to write its notice below the cursor)
        first = next(i for i, r in enumerate(screen) if REPORT in r)
        check.that(screen[first].startswith("   " + REPORT) and
                   screen[first + 8].startswith("   FILES=35") and
                   screen[first + 9].startswith("   BUFFERS=10"),
                   "the report's lines:\n" + "\n".join(screen))
        check.that(any("Soporte técnico" in r for r in screen), "support line")
        check.that(snapshot(datadir) == before, "the second program changed nothing")
        # The first one goes on.
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "first program ends with 0")
    finally:
        pane.close()
    return check.done()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    taku, mkdata, what = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    test = {"no-argument": no_argument, "first-start": first_start,
            "second-taku": second_taku}[what]
    return in_new_datadir(mkdata, "empty", "taku-e2e-", lambda datadir: test(taku, datadir))


if __name__ == "__main__":
    sys.exit(main())
