"""Print jobs to the PDF and spreadsheet devices through the real program in tmux, on the
demo company.

  pdf_csv_test.py TAKU MKDATA note      "Facturación" -> "2. Albaranes de Clientes", F8 on
      the note shown, the device " 4. PDF" (numbered after the printers, its name in their
      column): the box names pdf/ALB-2-<series>-<number>.pdf; F8 again on the screen, whose
      print file is kept while the viewer shows it.  pdftotext reads the PDF back: each page
      holds the text of the same page of the screen job, each word on its line and in its
      column (the double-width words on their line, in their order).
  pdf_csv_test.py TAKU MKDATA invoice   the same on "5. Facturas de Clientes":
      pdf/FAC-<series>-<number>.pdf.
  pdf_csv_test.py TAKU MKDATA listing   F2 on the delivery notes, "3. Listar albaranes entre
      entidades y fechas" (every series, September to December 2026, customers 4300001 to
      4300005, delivered and not invoiced) once to the first printer (the file lpt1.prn) and,
      in a second run, to " 5. Hoja de cálculo (CSV)": the box names csv/LISTADO-<date>-1.csv,
      read with Python's csv module: its header is the printed legend, every detail, group,
      subtotal and total row is a line of the printed listing, cell by cell (numbers without
      their thousands points, texts as the printed column shows them), and each total is the
      sum of the detail lines.

Skips (77) without tmux or poppler-utils.
"""

import csv
import os
import re
import shutil
import subprocess
import sys

from taku_test import (SKIP, Check, back_and_leave, file_box, in_new_datadir, start, to_bar,
                       wait_frame)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                                "printing", "testdata"))
import check_csv  # noqa: E402  (the reader of the printed listings of the unit tests)

BOX_LEFT = 25  # the device box: columns 25 to 51, entries from row 16
BOX_FIRST_ROW = 16


def in_facturacion(pane, downs, title):
    """From the bar: "Facturación", the option `downs` rows down, its screen titled `title`."""
    pane.keys("F")
    wait_frame(pane, 1)
    pane.keys(*(["Down"] * downs), "Enter")
    pane.wait_for(lambda s: any(title in r for r in s), title)
    return pane.wait_text(0, "Pulse la función deseada.")


def on_the_screen_again(pane):
    return pane.wait_for(lambda s: "Pulse la función deseada." in s[0] and
                         not any("Elija dispositivo:" in r for r in s), "the screen again")


def device(pane, check, name):
    """The device box is open: checks that the entry `name` is numbered as the printers are,
    its name in their column; chooses it."""
    screen = pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the device box")
    entries = [screen[r][BOX_LEFT + 1:BOX_LEFT + 26] for r in range(BOX_FIRST_ROW, 21)]
    printer = next(e for e in entries if e.startswith(" 2. "))
    wanted = next((e for e in entries if e[4:].rstrip() == name), None)
    check.that(wanted is not None and re.match(r"^ \d\. $", wanted[:4]) and
               printer[4] != " ", f"{name!r} numbered in the printers' column:\n" +
               "\n".join(entries))
    position = int(wanted[:3].strip(" .")) if wanted else 1
    pane.keys(*(["Down"] * (position - 1)), "Enter")


def screen_job(pane, datadir):
    """F8 was pressed: the screen device; the print file as the viewer shows it, then Esc."""
    pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the device box")
    pane.keys("Enter")
    pane.wait_text(0, "Consulte listado con teclas de edición.")
    path = os.path.join(datadir, "TMP.0")
    kept = path + ".copia"
    shutil.copyfile(path, kept)
    pane.keys("Escape")
    on_the_screen_again(pane)
    return kept


def pdf_words(pdf, page):
    """The words of a page of the PDF: (left, top, width, height, text), in points."""
    out = subprocess.run(["pdftotext", "-tsv", "-f", str(page), "-l", str(page), pdf, "-"],
                         capture_output=True, text=True, check=True).stdout
    words = []
    for row in out.split("\n")[1:]:
        f = row.split("\t")
        if len(f) == 12 and f[0] == "5":
            words.append((float(f[6]), float(f[7]), float(f[8]), float(f[9]), f[11]))
    return words


def compare_page(words, lines, what):
    """What differs between the words pdftotext read on a page and the lines of the same page
    of the screen job: the lines of text must be the same lines in the same order, equally
    spaced as on the form, and every word at its column (at the page's pitch) or, on a line
    with double-width words, the same words in the same order."""
    problems = []
    lines = [l.rstrip() for l in lines]
    filled = [i for i, l in enumerate(lines) if l.strip()]
    rows = []  # the words of each line of text, by their middle
    for w in sorted(words, key=lambda w: (w[1] + w[3] / 2, w[0])):
        middle = w[1] + w[3] / 2
        if rows and abs(rows[-1][0] - middle) < w[3] / 3:
            rows[-1][1].append(w)
        else:
            rows.append((middle, [w]))
    if len(rows) != len(filled):
        return [f"{what}: {len(rows)} lines of text, the screen job has {len(filled)}"]
    if len(filled) > 1:
        pitch = (rows[-1][0] - rows[0][0]) / (filled[-1] - filled[0])
        for (middle, _), i in zip(rows, filled):
            if abs(middle - rows[0][0] - (i - filled[0]) * pitch) > pitch / 4:
                problems.append(f"{what}: line {i + 1} out of its place")
    advances = sorted(w[2] / len(w[4]) for w in words if len(w[4]) > 3)
    advance = advances[len(advances) // 4]  # normal pitch: the double-width words lie above
    lead = min(len(lines[i]) - len(lines[i].lstrip()) for i in filled)
    origin = min(w[0] for w in words) - lead * advance
    for (_, row), i in zip(rows, filled):
        if any(w[2] / len(w[4]) > 1.5 * advance for w in row):
            if [w[4] for w in row] != lines[i].split():
                problems.append(f"{what}: line {i + 1} {[w[4] for w in row]}, "
                                f"on the screen {lines[i]!r}")
            continue
        text = ""
        for w in row:
            col = round((w[0] - origin) / advance)
            text += " " * max(col - len(text), 1 if text else 0) + w[4]
        if text != lines[i]:
            problems.append(f"{what}: line {i + 1}\n  pdf    {text!r}\n  screen {lines[i]!r}")
    return problems


def check_pdf(check, pdf, screen_file):
    pages = check_csv.printed_pages(screen_file)
    while pages and not any(l.strip() for l in pages[-1]):
        pages.pop()  # the form feed that ends the last page
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    count = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    check.that(count == len(pages), f"{count} PDF pages, {len(pages)} pages on the screen")
    for n in range(1, min(count, len(pages)) + 1):
        for p in compare_page(pdf_words(pdf, n), pages[n - 1], f"page {n}"):
            check.that(False, p)
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout
    check.that("DejaVuSansMono" in fonts, "DejaVu Sans Mono embedded:\n" + fonts)


def document(taku, datadir, downs, title, number_row, label, prefix):
    check = Check()
    pane = start("taku-pdf", datadir, [taku, "TAKU"])
    try:
        to_bar(pane)
        screen = in_facturacion(pane, downs, title)
        found = re.search(label + r" (\w)/\s*(\d+)", screen[number_row])
        check.that(found is not None, f"the document's number on row {number_row}:\n" +
                   "\n".join(screen))
        if found is None:
            return check.done()
        name = f"pdf/{prefix}-{found.group(1)}-{int(found.group(2)):06d}.pdf"
        pane.keys("F8")
        device(pane, check, "PDF")
        file_box(pane, name)
        on_the_screen_again(pane)
        pane.keys("F8")
        screen_file = screen_job(pane, datadir)
        back_and_leave(pane, check)
    finally:
        pane.close()
    pdf = os.path.join(datadir, name)
    check.that(os.listdir(os.path.join(datadir, "pdf")) == [os.path.basename(name)],
               f"{name} alone in pdf/")
    if os.path.exists(pdf):
        check_pdf(check, pdf, screen_file)
    return check.done()


def notes_by_account(pane, where):
    """F2 on the delivery notes, the third listing, its parameters, the device `where`."""
    pane.keys("F2")
    pane.wait_text(24, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes.")
    pane.literal("3")
    pane.wait_text(12, "Rango de Entidades [")
    pane.literal("*")
    pane.keys("Enter")
    pane.literal("010926311226")
    pane.literal("43000014300005")
    pane.literal("4")  # delivered, not invoiced: the last field, the form ends
    where(pane)
    pane.wait_text(24, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes.")
    pane.keys("Escape")
    pane.wait_text(24, "<F10> Fin")


def listing(taku, datadir):
    check = Check()
    names = {}

    def to_printer(pane):
        pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the device box")
        pane.keys("Down", "Enter")
        file_box(pane, "lpt1.prn")

    def to_spreadsheet(pane):
        device(pane, check, "Hoja de cálculo (CSV)")
        screen = file_box(pane, "csv/LISTADO-")
        names["csv"] = next(re.search(r"csv/LISTADO-\S+\.csv", r).group(0) for r in screen
                            if "csv/LISTADO-" in r)

    for name, where in (("taku-csv-printer", to_printer), ("taku-csv-sheet", to_spreadsheet)):
        pane = start(name, datadir, [taku, "TAKU"])  # its own server and exit status
        try:
            to_bar(pane)
            in_facturacion(pane, 1, "ALBARANES DE CLIENTES")
            notes_by_account(pane, where)
            back_and_leave(pane, check)
        finally:
            pane.close()
    if "csv" not in names:
        return check.done()
    sheet = os.path.join(datadir, names["csv"])
    check.that(re.fullmatch(r"csv/LISTADO-\d{4}-\d\d-\d\d-1\.csv", names["csv"]) is not None,
               f"the file's name {names['csv']}")

    def in_group(title, cells):  # "4300003 BRICOLAJE LA MANCHA": the customer's notes
        return cells[2].startswith(title.split()[0] + " ")

    problems, counts = check_csv.compare(sheet, os.path.join(datadir, "lpt1.prn"), in_group)
    for p in problems:
        check.that(False, p)
    check.that(counts[""] >= 3 and counts["GRUPO"] >= 3 and counts["SUBTOTAL"] == counts["GRUPO"]
               and counts["TOTAL"] == 1, f"the rows of the listing: {counts}")
    with open(sheet, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
    details = [r[1:] for r in rows[1:] if r[0] == ""]
    total = next((r[1:] for r in rows if r[0] == "TOTAL"), [])
    for col, cell in enumerate(total):
        if check_csv.NUMBER.match(cell):
            summed = sum(float(d[col].replace(",", ".")) for d in details)
            check.that(abs(summed - float(cell.replace(",", "."))) < 0.005,
                       f"{rows[0][col + 1]}: total {cell}, the lines add up to {summed}")
    check.that(any("HIJOS DE RAMÓN GARCÍA" in c for d in details for c in d),
               "the accents of the names in UTF-8")
    return check.done()


def main():
    cases = {
        "note": lambda t, d: document(t, d, 1, "ALBARANES DE CLIENTES", 3, "Albarán:", "ALB-2"),
        "invoice": lambda t, d: document(t, d, 4, "FACTURAS DE CLIENTES", 4, "Factura:", "FAC"),
        "listing": listing,
    }
    if len(sys.argv) != 4 or sys.argv[3] not in cases:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("pdftotext") is None:
        print("poppler-utils is not installed: skipped")
        return SKIP
    test = cases[sys.argv[3]]
    return in_new_datadir(mkdata, "demo", "taku-pdf-csv-e2e-", lambda d: test(taku, d))


if __name__ == "__main__":
    sys.exit(main())
