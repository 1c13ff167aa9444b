"""The listings and the labels through the real program in tmux, on the demo company, each to
the first printer (an IBM/EPSON printer whose port is the file lpt1.prn of the data
directory), each file compared with its golden file (golden/, the working date of the
header masked):

  delivery notes   "Facturación" -> "2. Albaranes de Clientes", F2, "3. Listar albaranes
                   entre entidades y fechas", every series, September to December 2026,
                   customers 4300001 to 4300005, notes delivered and not invoiced
  invoices         "Facturación" -> "5. Facturas de Clientes", F2, "2. Listar facturas entre
                   fechas", every series, the same months, both types
  articles         "Almacén" -> "1. Artículos", F2, "4. Estadísticas de Ventas" by
                   reference, the same months, every article
  entities         "Almacén" -> "2. Entidades", F2, "2. Estadística de Ventas" by code,
                   customers 4300000 to 4399999, the same months
  labels           F8 on the entities, customers 4300001 to 4300004, the sheet as proposed

  listings_test.py TAKU MKDATA           VELMORA_UPDATE_GOLDEN=1 writes the golden files
"""

import os
import re
import sys

from taku_test import (Check, exit_status, file_box, in_new_datadir, leave, start, to_bar,
                       wait_bar, wait_frame)

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
DATE = re.compile(rb"\d\d-\d\d-\d\d     P\xa0g\.")


def masked(data):
    """The print file with the working date of each page header replaced."""
    return DATE.sub(b"dd-mm-yy     P\xa0g.", data)


def printed(datadir, check, golden):
    """Compares lpt1.prn of the data directory with the golden file, then removes it."""
    path = os.path.join(datadir, "lpt1.prn")
    with open(path, "rb") as f:
        data = masked(f.read())
    os.remove(path)
    want = os.path.join(GOLDEN, golden)
    if os.environ.get("VELMORA_UPDATE_GOLDEN"):
        with open(want, "wb") as f:
            f.write(data)
    with open(want, "rb") as f:
        expected = f.read()
    if data != expected:
        got, exp = data.split(b"\n"), expected.split(b"\n")
        first = next((i for i, (a, b) in enumerate(zip(got, exp)) if a != b), min(len(got), len(exp)))
        check.that(False, f"{golden}: differs at line {first + 1}:\n"
                   f"  got      {got[first] if first < len(got) else b'(end)'!r}\n"
                   f"  expected {exp[first] if first < len(exp) else b'(end)'!r}")


def on_screen(pane, text, what):
    return pane.wait_for(lambda s: any(text in r for r in s), what)


def to_printer(pane, back_row, back_text):
    """The device box: the first printer; waits until the job has ended and the screen named
    by (back_row, back_text) is there again without the box."""
    on_screen(pane, "Elija dispositivo:", "the device box")
    pane.keys("Down", "Enter")
    file_box(pane, "lpt1.prn")
    pane.wait_for(lambda s: back_text in s[back_row] and
                  not any("Elija dispositivo:" in r for r in s), "the screen after the job",
                  timeout=20)


def back_out(pane, screen_help):
    """Esc from the parameters, the order and the type of a listing: back on the screen whose
    row 24 holds `screen_help`."""
    pane.keys("Escape")
    pane.wait_text(24, "<Flechas> o <Número> Selecciona Opción.  <ESC> Menú anterior")
    pane.keys("Escape")
    pane.wait_text(24, "<ESC> Cancela Operación")
    pane.keys("Escape")
    pane.wait_text(24, screen_help)


def document_listing(pane, downs, title, walk, fill, golden, datadir, check):
    """From the bar: "Facturación", the option `downs` rows down (its screen titled `title`),
    F2, the walk `walk` ("1" to "3"), `fill(pane)` typing its parameters to the end of the
    form, the listing to the printer compared with `golden`, Esc and F10 back to the bar."""
    pane.keys("F")
    wait_frame(pane, 1)
    pane.keys(*(["Down"] * downs), "Enter")
    on_screen(pane, title, "the document screen")
    pane.wait_text(24, "<F10> Fin")
    pane.keys("F2")
    pane.wait_text(24, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes.")
    pane.literal(walk)
    fill(pane)
    to_printer(pane, 24, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes.")
    printed(datadir, check, golden)
    pane.keys("Escape")
    pane.wait_text(24, "<F10> Fin")
    pane.keys("F10")
    wait_bar(pane)


def notes_by_account(pane):
    pane.wait_text(12, "Rango de Entidades [")
    pane.literal("*")
    pane.keys("Enter")
    pane.literal("010926311226")  # each date fills its field and moves on
    pane.literal("43000014300005")
    pane.literal("4")  # delivered, not invoiced: the last field, the form ends


def invoices_by_date(pane):
    pane.wait_text(14, "(1) Facturas Contado (2) Facturas Albaranes (3) Ambas")
    pane.keys("Enter")  # every series ("*")
    pane.literal("010926311226")
    pane.literal("3")  # both types: the last field, the form ends


def articles_listing(pane, datadir, check):
    pane.keys("A")  # Almacén
    wait_frame(pane, 0)
    pane.keys("Enter")  # 1. Artículos
    on_screen(pane, "FICHERO DE ARTICULOS", "the article screen")
    pane.wait_text(24, "<F10> Fin")
    pane.keys("F2")
    pane.wait_text(2, "LISTADOS DE ARTICULOS")
    pane.literal("4")
    pane.wait_text(12, "2. Listado ordenado alfabéticamente")
    pane.literal("1")
    pane.wait_text(14, "Rango de fechas: [")
    pane.literal("010926311226")
    pane.literal("N")  # not only below the minimum
    pane.literal("A")
    pane.keys("Enter")
    pane.literal("Z")
    pane.keys("Enter")
    pane.literal("D")  # detailed: the last field, the form ends
    to_printer(pane, 24, "<F10> Confirma parámetros y Comienza listado  <ESC> Menú anterior")
    printed(datadir, check, "articles_sales.prn")
    back_out(pane, "<F10> Fin")
    pane.keys("F10")
    wait_bar(pane)


def entities_listing_and_labels(pane, datadir, check):
    pane.keys("A")
    wait_frame(pane, 0)
    pane.keys("Down", "Enter")  # 2. Entidades
    pane.wait_text(2, "FICHERO DE CLIENTES Y PROVEEDORES")
    pane.wait_text(24, "<F8> Etiquetas")
    pane.keys("F2")
    pane.wait_text(2, "LISTADOS DE ENTIDADES")
    pane.literal("2")
    pane.wait_text(10, "ORDENACION DEL LISTADO")
    pane.literal("1")
    pane.wait_text(15, "Rango de Cuentas : [")
    pane.literal("43000004399999")
    pane.literal("010926311226")  # the period: the last field, the form ends
    to_printer(pane, 24, "<F10> Confirma parámetros y Comienza listado  <ESC> Menú anterior")
    printed(datadir, check, "entities_sales.prn")
    back_out(pane, "<F8> Etiquetas")

    pane.keys("F8")
    pane.wait_text(5, "Rango de Entidades: [")
    pane.literal("43000014300004")
    pane.keys("Enter", "Enter", "Enter", "Enter", "Enter")  # the sheet as proposed
    to_printer(pane, 24, "<F10> Confirma Parámetros y comienza emisión")
    printed(datadir, check, "labels.prn")
    pane.keys("Escape")
    screen = pane.wait_text(24, "<F8> Etiquetas")
    screen = pane.wait_text(4, "4300004")
    check.that("4300004" in screen[4], "the last entity printed on the screen:\n" +
               "\n".join(screen))
    pane.keys("F10")
    wait_bar(pane)


def run(taku, datadir):
    check = Check()
    pane = start("taku-listings", datadir, [taku, "TAKU"])
    try:
        to_bar(pane)
        document_listing(pane, 1, "ALBARANES DE CLIENTES", "3", notes_by_account,
                         "notes_by_account.prn", datadir, check)
        document_listing(pane, 4, "FACTURAS DE CLIENTES", "2", invoices_by_date,
                         "invoices_by_date.prn", datadir, check)
        articles_listing(pane, datadir, check)
        entities_listing_and_labels(pane, datadir, check)
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")
    finally:
        pane.close()
    return check.done()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return in_new_datadir(mkdata, "demo", "taku-listings-e2e-", lambda d: run(taku, d))


if __name__ == "__main__":
    sys.exit(main())
