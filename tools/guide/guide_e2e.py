"""The guide's pictures against the real program in a terminal: for every picture, the taku
binary runs in tmux on a fresh demo data directory, the picture's keys are typed with
send-keys, and the pane must come to show the picture's screen: every character, the
background of every cell and the foreground of every visible glyph (tmux gives blanks the
default foreground).

  guide_e2e.py GUIDE MKDATA TAKU SCRIPT

The pictures are taken on a fixed working date and the terminal shows today's: where a
picture shows its date, the pane must show today's.  A picture whose keys let a timed wait
pass ("Wait") cannot be typed at a terminal and is left out.

Skips (77) without tmux.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from tmux_pane import Pane  # noqa: E402


def pictures(script):
    """The names of the script's pictures."""
    names = []
    with open(script, encoding="utf-8") as f:
        for line in f:
            word = line.split("#")[0].split()
            if word and not line[0].isspace():
                names.append(word[0])
    return names


def expected(guide, mkdata, script, name):
    """(tmux keys, picture date, 25 rows of glyphs, 25 rows of 80 attributes) of a
    picture."""
    out = subprocess.run([guide, "--mkdata", mkdata, "--script", script, "--show", name],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    lines = out.split("\n")
    keys = []
    date = None
    i = 0
    while lines[i] != "screen":
        kind, _, value = lines[i].partition(" ")
        if kind == "date":
            date = value
        else:
            keys.append((kind, value))
        i += 1
    rows = lines[i + 1:i + 26]
    attrs = [[int(line[c:c + 2], 16) for c in range(0, 160, 2)] for line in lines[i + 27:i + 52]]
    return keys, date, rows, attrs


def differences(cells, rows, attrs):
    """The cells where the pane differs from the picture, as texts (at most ten)."""
    out = []
    for r in range(25):
        for c in range(80):
            want_ch = rows[r][c] if c < len(rows[r]) else " "
            want_fg, want_bg = attrs[r][c] & 0x0F, attrs[r][c] >> 4
            got = cells[r][c] if r < len(cells) and c < len(cells[r]) else (" ", 7, 0)
            ch, fg, bg = got
            if ch != want_ch or bg != want_bg or (ch.strip() and fg != want_fg):
                out.append(f"({r}, {c}): picture {(want_ch, want_fg, want_bg)}, terminal {got}")
    return out[:10]


def check_picture(guide, mkdata, taku, script, name, tmp):
    keys, date, shown, attrs = expected(guide, mkdata, script, name)
    if ("wait", "") in keys:
        print(f"{name}: a timed wait, left out")
        return []
    # The program takes today's date when it starts: a test run across midnight may see
    # either day.
    today = time.strftime("%d-%m-%y")
    datadir = os.path.join(tmp, name)
    subprocess.run([mkdata, "--demo", datadir], check=True, capture_output=True)
    # The shell stays after the program: a dead pane would scroll a line for its notice.
    pane = Pane(["sh", "-c", 'cd "$0" && "$1" TAKU; sleep 600', datadir, taku], "guide-e2e")
    try:
        pane.wait_for(lambda s: "¿Tiene Monitor Color?" in s[11], "the colour question")
        for kind, value in keys:
            if kind == "key":
                pane.keys(value)
            else:
                pane.literal(value)
        found = []

        def matches(_screen):
            cells = pane.cells()
            for day in {today, time.strftime("%d-%m-%y")}:
                rows = [r.replace(date, day) for r in shown]
                found[:] = differences(cells, rows, attrs)
                if not found:
                    return True
            return False

        try:
            pane.wait_for(matches, f"the picture {name}")
        except AssertionError:
            return [f"{name}: {d}" for d in found]
        return []
    finally:
        pane.close()


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    guide, mkdata, taku, script = (os.path.abspath(a) for a in sys.argv[1:])
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped")
        return 77
    tmp = tempfile.mkdtemp(prefix="guide-e2e-")
    failures = []
    try:
        for name in pictures(script):
            failures += check_picture(guide, mkdata, taku, script, name, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
