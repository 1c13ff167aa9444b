"""Invoices through the real program in tmux, on the demo company.

  invoices_test.py TAKU MKDATA cash         "Facturación" -> "5. Facturas de Clientes", a new
      cash invoice with two lines of articles no document had moved (a supplier's account
      refused first, letters typed into a quantity), saved, F8 on the demo's IBM/EPSON file
      printer: its total and its amount in words are in lpt1.prn; ALBARAN and DESGLOSE read
      back with dbfread hold the invoice and its lines, ARTIC the stock of both articles.
  invoices_test.py TAKU MKDATA generation   F9, "1- Facturación Abaranes" over all customers,
      printing on the same printer: every customer's notes chosen whole, each invoice
      confirmed.  Afterwards (dbfread) every customer note that was delivered and not
      invoiced names an existing invoice of notes of its own customer, each invoice's gross
      is the sum of its notes' bases, and lpt1.prn holds each invoice's amount in words and
      the due date and amount of each of its instalments.

Skips (77) without tmux or python3-dbfread.
"""

import os
import subprocess
import sys

from taku_test import (KEY_TO_GO_ON, SKIP, Check, back_and_leave, file_box, in_new_datadir,
                       start, table_file, to_bar, wait_frame)

UNITS = ["", "UNA ", "DOS ", "TRES ", "CUATRO ", "CINCO ", "SEIS ", "SIETE ", "OCHO ", "NUEVE "]
TEENS = ["DIEZ ", "ONCE ", "DOCE ", "TRECE ", "CATORCE ", "QUINCE ", "DIECISEIS ", "DIECISIETE ",
         "DIECIOCHO ", "DIECINUEVE "]
TENS = {30: "TREINTA ", 40: "CUARENTA ", 50: "CINCUENTA ", 60: "SESENTA ", 70: "SETENTA ",
        80: "OCHENTA ", 90: "NOVENTA "}
HUNDREDS = {200: "DOSCIENTAS ", 300: "TRESCIENTAS ", 400: "CUATROCIENTAS ",
            500: "QUINIENTAS ", 600: "SEISCIENTAS ", 700: "SIETECIENTAS ",
            800: "OCHOCIENTAS ", 900: "NOVECIENTAS "}


def words_999(n):
    """0..999 in words, each word followed by a blank, as the program spells amounts."""
    if n < 10:
        return UNITS[n]
    if n < 20:
        return TEENS[n - 10]
    if n == 20:
        return "VEINTE "
    if n < 30:
        return "VEINTI" + words_999(n - 20)
    if n < 100:
        return TENS[n // 10 * 10] + ("" if n % 10 == 0 else "Y " + words_999(n % 10))
    if n == 100:
        return "CIEN "
    if n < 200:
        return "CIENTO " + words_999(n - 100)
    return HUNDREDS[n // 100 * 100] + words_999(n % 100)


def in_words(amount):
    """A whole amount in words ("CERO", "MENOS ...")."""
    if amount == 0:
        return "CERO"
    prefix = "MENOS " if amount < 0 else ""
    amount = abs(amount)
    millions, rest = divmod(amount, 1000000)
    thousands, units = divmod(rest, 1000)
    text = ""
    if millions:
        text += "UN MILLON " if millions == 1 else words_999(millions) + "MILLONES "
    if thousands:
        text += "MIL " if thousands == 1 else words_999(thousands) + "MIL "
    if units:
        text += "UNA" if units == 1 else words_999(units)
    return (prefix + text).rstrip()


def european(amount):
    """A whole amount as the documents print it: 1.234.567."""
    return f"{int(amount):,}".replace(",", ".")


def rounded(x):
    """Halves away from zero, to whole pesetas."""
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def read(datadir, name):
    import dbfread
    return list(dbfread.DBF(table_file(datadir, name), encoding="cp850"))


def printed(datadir):
    with open(os.path.join(datadir, "lpt1.prn"), "rb") as f:
        return f.read().decode("cp850")


def open_invoices(pane):
    """From the bar: "Facturación", "5. Facturas de Clientes", and its screen."""
    pane.keys("F")
    wait_frame(pane, 1)
    for _ in range(4):
        pane.keys("Down")
    pane.keys("Enter")
    pane.wait_for(lambda s: any("FACTURAS DE CLIENTES" in r for r in s), "the invoice screen")
    return pane.wait_text(0, "Pulse la función deseada.")


def choose_printer(pane):
    """The device list: the IBM/EPSON printer (the second entry)."""
    pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the device list")
    pane.keys("Down", "Enter")


def type_line(pane, row, reference, quantity):
    """One cash line on screen row `row`: the reference, the description as proposed, the
    quantity (a letter typed first is refused by the field), price and discount as proposed."""
    pane.literal(reference)
    pane.keys("Enter")
    pane.wait_text(0, "Stock disponible:")
    pane.keys("Enter")
    pane.literal("x" + quantity)
    pane.keys("Enter", "Enter", "Enter")
    pane.wait_for(lambda s: s[row][2:2 + len(reference)] == reference and
                  s[row + 1][2:2 + len(reference)] == " " * len(reference),
                  f"the line of {reference} saved, the bar below")


def cash(taku, datadir):
    check = Check()
    articles = {r["REFEREN"].strip(): r for r in read(datadir, "artic.dbf")}
    moved = {l["NUMREF"].strip() for l in read(datadir, "desglose.dbf")}
    refs = [ref for ref in sorted(articles) if ref not in moved][:2]
    quantities = {refs[0]: 3, refs[1]: 7}
    pane = start("taku-cash", datadir, [taku, "TAKU"])
    try:
        to_bar(pane)
        open_invoices(pane)
        pane.keys("F3")
        pane.wait_text(0, "Edite la factura. Pulse <F10> al acabar.")
        pane.literal("1")
        pane.wait_text(3, "Factura al contado")
        pane.keys("Enter", "Enter", "Enter")
        pane.literal("4000001")  # a supplier: refused
        pane.wait_for(lambda s: any("El grupo de la cuenta no es correcto." in r for r in s),
                      "the refusal")
        pane.keys("Space")
        pane.literal("4300000")
        pane.wait_text(5, "CLIENTES CONTADO")
        pane.keys("F6")
        pane.wait_text(0, "Elija una opción o pulse F10 para salir.")
        type_line(pane, 11, refs[0], str(quantities[refs[0]]))
        type_line(pane, 12, refs[1], str(quantities[refs[1]]))
        pane.keys("F10")
        pane.wait_for(lambda s: any("Confirme nueva ficha (S/N)" in r for r in s), "the question")
        pane.keys("S")
        screen = pane.wait_text(0, "Pulse la función deseada.")
        check.that(screen[3][19:21] == "1 ", "a cash invoice shown:\n" + "\n".join(screen))
        pane.keys("F8")
        choose_printer(pane)
        file_box(pane, "lpt1.prn")
        pane.wait_for(lambda s: "Pulse la función deseada." in s[0] and
                      not any("Elija dispositivo:" in r for r in s), "the invoice again")
        back_and_leave(pane, check)
    finally:
        pane.close()

    # The amounts as the screen computes them: IVA 16 %, surcharge 4 % (the demo's defaults).
    base_amount = sum(rounded(quantities[r] * articles[r]["PRECIO1"]) for r in refs)
    net = base_amount + rounded(base_amount * 16 / 100) + rounded(base_amount * 4 / 100)
    invoices = [h for h in read(datadir, "albaran.dbf") if h["TIPOALB"] == "4" and
                h["ENTIDAD"].strip() == "4300000" and h["TIPOFAC"] == "1"]
    check.that(len(invoices) == 2, f"the demo's cash sale and the new invoice: {len(invoices)}")
    new = max(invoices, key=lambda h: h["NUMALB"]) if invoices else None
    if new:
        check.that(new["BRUTO"] == base_amount, f"BRUTO {new['BRUTO']}, not {base_amount}")
        lines = [l for l in read(datadir, "desglose.dbf") if l["TIPO"] == "4" and
                 l["SERIE"] == new["SERIE"] and l["NUMALB"] == new["NUMALB"]]
        check.that(sorted((l["NUMREF"].strip(), l["CANTIDAD"], l["RECIBIDO"]) for l in lines) ==
                   sorted((r, float(quantities[r]), "S") for r in refs),
                   f"the invoice's lines: {lines}")
    text = printed(datadir)
    check.that(european(net) in text, f"the total {european(net)} in lpt1.prn")
    check.that("Son: " + in_words(net) in text, f"'{in_words(net)}' in lpt1.prn")
    after = {r["REFEREN"].strip(): r for r in read(datadir, "artic.dbf")}
    for r in refs:
        q = quantities[r]
        check.that(after[r]["STOCKREAL"] == -q and after[r]["SALIDAS"] == q,
                   f"{r}: STOCKREAL {after[r]['STOCKREAL']}, SALIDAS {after[r]['SALIDAS']}, "
                   f"after {q} sold")
    return check.done()


def generation(taku, datadir):
    check = Check()
    before = {(h["SERIE"], h["NUMALB"]): h for h in read(datadir, "albaran.dbf")
              if h["TIPOALB"] == "2"}
    to_invoice = {k for k, h in before.items() if not h["FACTURA"].strip() and
                  h["RECIBIDO"] == "S"}
    invoices_before = {(h["SERIE"], h["NUMALB"]) for h in read(datadir, "albaran.dbf")
                       if h["TIPOALB"] == "4"}
    pane = start("taku-generation", datadir, [taku, "TAKU"])
    customers = []
    try:
        to_bar(pane)
        open_invoices(pane)
        pane.keys("F9")
        pane.wait_for(lambda s: any("Elija opción:" in r for r in s), "the special choices")
        pane.keys("Enter")
        pane.wait_text(2, "GENERACION AUTOMATICA DE FACTURAS")
        for _ in range(8):  # every parameter as proposed: all customers, all series
            pane.keys("Enter")
        pane.literal("S")   # printing during the run
        pane.wait_for(lambda s: any("Confirme proceso de generación de facturas." in r
                                    for r in s), "the question")
        pane.keys("S")
        choose_printer(pane)
        # The run's first customer (the parameter screen stays until it is drawn).
        pane.wait_for(lambda s: any("Seleccione Albaranes:" in r for r in s), "the first customer")
        while True:
            # The end: the box that names the printer's file, over the last invoice.
            screen = pane.wait_for(
                lambda s: any("Seleccione Albaranes:" in r for r in s) or
                any(KEY_TO_GO_ON in r for r in s), "a customer's notes or the end")
            if any(KEY_TO_GO_ON in r for r in screen):
                break
            customers.append(len(customers) + 1)
            pane.keys("F3", "F10")  # every note chosen
            pane.wait_for(lambda s: not any("Seleccione Albaranes:" in r for r in s) and
                          "Elija una opción o pulse F10" in s[0], "the note list")
            pane.keys("F10")
            pane.wait_text(0, "Edite la factura. Pulse <F10> al acabar.")
            pane.keys("F10")
            pane.wait_for(lambda s: any("Confirme nueva factura (S/N)" in r for r in s),
                          "the question")
            pane.keys("S")
            check.that(len(customers) < 50, "the run does not end")
            if len(customers) >= 50:
                break
        file_box(pane, "lpt1.prn")
        pane.wait_text(2, "GENERACION AUTOMATICA DE FACTURAS")
        pane.keys("Escape")
        pane.wait_text(0, "Pulse la función deseada.")
        back_and_leave(pane, check)
    finally:
        pane.close()

    headers = read(datadir, "albaran.dbf")
    invoices = {h["SERIE"] + str(int(h["NUMALB"])).rjust(6): h for h in headers
                if h["TIPOALB"] == "4"}
    notes = {(h["SERIE"], h["NUMALB"]): h for h in headers if h["TIPOALB"] == "2"}
    bases = {}
    for key in to_invoice:
        n = notes[key]
        f = n["FACTURA"].strip()
        inv = invoices.get(f)
        check.that(inv is not None, f"note {key} names an existing invoice: '{f}'")
        if inv is None:
            continue
        check.that(inv["TIPOFAC"] == "2" and inv["ENTIDAD"] == n["ENTIDAD"],
                   f"note {key} on an invoice of notes of its own customer")
        check.that((inv["SERIE"], inv["NUMALB"]) not in invoices_before,
                   f"note {key} on a new invoice")
    for n in notes.values():
        f = n["FACTURA"].strip()
        if f:
            bases[f] = bases.get(f, 0) + n["TOTAL"]
    new = {f: h for f, h in invoices.items() if (h["SERIE"], h["NUMALB"]) not in invoices_before}
    check.that(len(new) == len(customers), f"{len(new)} invoices for {len(customers)} customers")
    for f, h in invoices.items():
        if h["TIPOFAC"] == "2":
            check.that(h["BRUTO"] == bases.get(f, 0), f"invoice {f}: BRUTO {h['BRUTO']}, its "
                       f"notes' bases {bases.get(f, 0)}")
    text = printed(datadir)
    for f, h in new.items():
        varios = h["VARIOS"]
        amounts = [int(float(varios[34 * k + 8:34 * k + 17])) for k in range(4)]
        net = sum(amounts)
        check.that("Son: " + in_words(net) in text, f"invoice {f}: '{in_words(net)}' printed")
        for k in range(4):
            if amounts[k]:
                due = varios[34 * k:34 * k + 8]
                check.that(f"{due}  " in text and european(amounts[k]) in text,
                           f"invoice {f}: instalment {k + 1} ({due}, {amounts[k]}) printed")
    check.that(len(customers) > 0 and len(to_invoice) > 0, "the run invoiced someone")
    return check.done()


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("cash", "generation"):
        print(__doc__)
        return 2
    taku, mkdata, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    try:
        import dbfread  # noqa: F401
    except ImportError:
        print("python3-dbfread is not installed: skipped")
        return SKIP
    test = cash if case == "cash" else generation
    return in_new_datadir(mkdata, "demo", "taku-invoices-e2e-", lambda d: test(taku, d))


if __name__ == "__main__":
    sys.exit(main())
