"""The kit demo in tmux: F1, F10, Shift-F3, arrows, PgDn, Esc and accented letters typed at
the real terminal back end; the boxes, texts and colours read back from the pane."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from tmux_pane import Pane  # noqa: E402

N, B, G, BG, R, RB, GR, W = range(8)
SHADOW = (8, 0)


def main(demo):
    pane = Pane([demo], "kitdemo-e2e")
    failures = []

    def check(row, col, ch, colours, cells=None):
        cells = cells or pane.cells()
        got = cells[row][col] if row < len(cells) and col < len(cells[row]) else None
        want = (ch,) + colours
        if got != want:
            failures.append(f"cell ({row}, {col}): expected {want}, got {got}")

    def check_text(screen, row, col, text):
        got = screen[row][col:col + len(text)]
        if got != text:
            failures.append(f"row {row} col {col}: expected {text!r}, got {got!r}")

    try:
        # The standard screen: frame and mark in the colours of colour mode.
        pane.wait_text(0, "Demo del kit")
        pane.wait_text(24, "La lista de 30 artículos")
        cells = pane.cells()
        check(1, 0, "╔", (W, B), cells)
        check(1, 75, "Z", (R, W), cells)
        check(1, 77, "L", (B, W), cells)
        check(22, 79, "╝", (W, B), cells)
        check(0, 0, "D", (G, N), cells)
        check(5, 6, "L", (N, W), cells)        # the bar on "Lista"
        check(5, 16, "M", (W | 8, B), cells)   # the other prompts

        # F1: the help box over the menu; Esc closes it and the screen is back.
        before = pane.text()
        pane.keys("F1")
        # Four lines, the longest 28: a box 32 wide and 6 high, centred, with its shadow.
        screen = pane.wait_text(10, "Teclas del programa:")
        check_text(screen, 9, 24, "╔" + "═" * 30 + "╗")
        check_text(screen, 14, 24, "╚" + "═" * 30 + "╝")
        check(10, 30, "T", (G, N))
        check(12, 56, screen[12][56], SHADOW)
        check(15, 40, screen[15][40], SHADOW)
        pane.keys("Escape")
        pane.wait_for(lambda s: s == before, "the screen under the help box")

        # Right arrow twice and back: the bar and its message move.
        pane.keys("Right", "Right", "Left")
        pane.wait_text(24, "Elección múltiple de albaranes")
        check(5, 16, "M", (N, W))
        check(5, 6, "L", (W | 8, B))
        pane.keys("Left")
        pane.wait_text(24, "La lista de 30 artículos")

        # The pick list: 30 items on rows 6-18, PgDn scrolls, Enter chooses.
        pane.keys("Enter")
        screen = pane.wait_text(6, "Elija:")
        check_text(screen, 6, 33, "╔══Elija:═══╗")
        check_text(screen, 18, 33, "╚═══════════╝")
        check(7, 34, "A", (W, R))
        pane.keys("NPage", "Down")
        screen = pane.wait_text(8, "Artículo 13")
        check_text(screen, 7, 34, "Artículo 12")
        check(8, 34, "A", (W, R))
        check(19, 40, screen[19][40], SHADOW)
        pane.keys("Enter")
        pane.wait_text(20, "Elegido: 13")

        # Shift-F3: the error box at (4, 5)-(21, 75) in W/R, two lines; any key closes it.
        pane.keys("S-F3")
        screen = pane.wait_text(5, "El código de entidad no existe.")
        check_text(screen, 4, 5, "┌" + "─" * 69 + "┐")
        check_text(screen, 6, 10, "Pulse <F1> para ver la lista.")
        check_text(screen, 21, 5, "└" + "─" * 69 + "┘")
        check(5, 10, "E", (W, R))
        pane.keys("Escape")
        pane.wait_text(20, "Elegido: 13")

        # The multiple choice: Space marks, Down, F10 ends.
        pane.keys("Right", "Enter")
        pane.wait_text(6, "Seleccione Albaranes:")
        pane.keys("Space", "Down", "Down", "Space", "Down", "Space")
        screen = pane.wait_text(10, "¹ Albarán 4")
        check_text(screen, 7, 21, "¹ Albarán 1")
        check(9, 22, " ", (R, W))  # "~" text in the unselected colour
        pane.keys("F10")
        pane.wait_text(20, "Marcados: 1 4")

        # The question: Right moves to "No", Esc answers no; "s" answers yes.
        pane.keys("Right", "Enter")
        screen = pane.wait_text(12, "Sí   No")
        check_text(screen, 10, 27, "┌" + "─" * 24 + "┐")
        check(12, 36, "S", (N, W))       # the bar starts on yes
        check(12, 41, "N", (W | 8, B))
        pane.keys("Right", "Escape")
        pane.wait_text(20, "Respuesta: No")
        pane.keys("Enter")
        pane.wait_text(11, "¿Seguir con la prueba?")
        pane.keys("s")
        pane.wait_text(20, "Respuesta: Sí")

        # Accented letters typed as UTF-8 come back as the same letters.
        pane.keys("Right", "Enter")
        pane.wait_text(20, "Escriba y pulse")
        pane.literal("ñÑáéíóúü¿¡")
        pane.wait_text(20, "ñÑáéíóúü¿¡")
        pane.keys("Enter")
        pane.wait_text(20, "Escrito: ñÑáéíóúü¿¡")

        # F10 ends: the wipe, then the goodbye box stays on the screen.  Once the program has
        # ended tmux writes its "Pane is dead" line below, which scrolls the pane up one row.
        pane.keys("F10")
        pane.wait_for(lambda s: any("Gracias por usar ZOL Velmora" in r for r in s),
                      "the goodbye box")
        pane.wait_for(lambda s: pane.run("display-message", "-t", pane.target, "-p",
                                         "#{pane_dead}").strip() == "1", "the demo to end")
        screen = pane.text()
        up = 0 if "Gracias" in screen[12] else 1
        check_text(screen, 12 - up, 24, "║ Gracias por usar ZOL Velmora ║")
        check_text(screen, 11 - up, 24, "╔" + "═" * 30 + "╗")
        check(12 - up, 26, "G", (W | 8, B))
        check_text(screen, 5, 0, " " * 80)
    except AssertionError as e:
        failures.append(str(e))
    finally:
        pane.close()

    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("kit demo: all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
