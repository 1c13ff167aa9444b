"""The console demo in tmux: the keys typed come back as the right key codes, and the boxes
come back with their frames and colours."""

import sys

from tmux_pane import Pane

# (send-keys arguments, code, name the demo shows)
KEYS = [
    (["F1"], 28, "F1"),
    (["F10"], -9, "F10"),
    (["S-F3"], -12, "Shift-F3"),
    (["Up"], 5, "Arriba"),
    (["Down"], 24, "Abajo"),
    (["Left"], 19, "Izquierda"),
    (["Right"], 4, "Derecha"),
    (["NPage"], 3, "AvPág"),
    (["PPage"], 18, "RePág"),
    (["C-Home"], 29, "Ctrl-Inicio"),
    (["Escape"], 27, "Esc"),
    (["-l", "ñ"], 164, "ñ"),
    (["-l", "É"], 144, "É"),
    (["Home"], 1, "Inicio"),
    (["End"], 6, "Fin"),
    (["IC"], 22, "Insert"),
    (["DC"], 7, "Supr"),
    (["Enter"], 13, "Intro"),
    (["BTab"], 271, "Mays-Tab"),
]

RED, BLUE, BLACK, WHITE, YELLOW = 4, 1, 0, 7, 6 | 8


def main(demo, term=None):
    pane = Pane([demo], "console-e2e", env={"TERM": term} if term else None)
    failures = []
    try:
        pane.wait_text(0, "Prueba de consola")
        for i, (args, code, name) in enumerate(KEYS):
            pane.keys(*args)
            pane.wait_text(9, f"Código {code} = {name}")
        # The history rows come after row 9 on the pane: wait for them too.
        pane.wait_for(lambda s: "Código 13 = Intro" in s[20] and "Código 271 = Mays-Tab" in s[21],
                      "the history of the last keys")
        cells = pane.cells()

        def check(row, col, ch, fg, bg):
            got = cells[row][col]
            if got != (ch, fg, bg):
                failures.append(f"cell ({row}, {col}): expected {(ch, fg, bg)}, got {got}")

        check(1, 0, "╔", WHITE, BLUE)
        check(22, 79, "╝", WHITE, BLUE)
        check(3, 4, "┌", YELLOW, RED)
        check(7, 40, "┘", YELLOW, RED)
        check(5, 8, "C", YELLOW, RED)
        check(3, 44, "╔", BLACK, WHITE)
        check(5, 66, "█", BLACK, WHITE)
        check(5, 68, "↑", BLACK, WHITE)
        check(5, 70, "◄", BLACK, WHITE)
        check(9, 4, "T", WHITE | 8, BLUE)
        # Only the blanks' background is compared elsewhere; here a blank inside the frame.
        if cells[15][60][2] != BLUE:
            failures.append(f"blank at (15, 60) has background {cells[15][60][2]}")

        # The history scrolled inside its region and keeps the last keys in order.
        text = pane.text()
        if "Código 13 = Intro" not in text[20] or "Código 271 = Mays-Tab" not in text[21]:
            failures.append("history rows 20-21: " + repr(text[20:22]))
        if "Historia:" not in text[10]:
            failures.append("the scroll moved the row above its region")

        # Ctrl-Q ends the program; its last screen stays in the pane.
        pane.keys("C-q")
        pane.wait_for(lambda s: any("Fin de la prueba" in r for r in s), "the goodbye box")
        pane.wait_for(lambda s: pane.run("list-panes", "-t", pane.target, "-F", "#{pane_dead}").strip()
                      == "1", "the program to end")
        # (tmux writes its "Pane is dead" notice under it, which may scroll it one line.)
        final = "\n".join(pane.text())
        if "Fin de la prueba" not in final or "Caja amarilla sobre rojo" not in final:
            failures.append("the last screen did not stay:\n" + final)
    finally:
        pane.close()
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"{len(KEYS)} keys decoded; boxes, glyphs and colours read back")
    return 0


if __name__ == "__main__":
    # An optional second argument is the TERM the demo sees ("screen" tries the 8-colour
    # forms: bold for a bright foreground, blink for a bright background).
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None))
