"""Inventory counts and the movement journal through the real program in tmux, on the demo
company.

  stock_test.py TAKU MKDATA inventory
      "Facturación" -> "3. Introducir Inventarios": F3, a number 0 refused and 1 typed, the
      count's date 01-10-26, its observations, two lines (an unknown reference refused on
      the way), F10 and "S"; "Salir".  Then ARTIC.DBF, DESGLOSE.DBF and ALBARAN.DBF are read
      with Perl XBase: each counted article's stock is the count plus what its lines after
      1 October brought in less what they took out, its last count date and count are the
      note's, and the note is stored with its observations.

  stock_test.py TAKU MKDATA listing GOLDEN_DIR
      "Facturación" -> "4. Diario de Movimientos": the journal pages and searches a date;
      F2, the listing by reference of the articles "TOR" to "TUZ" from 01-09-26 to 31-12-26
      (a pending choice "X" refused, then "T"), Esc at the device list, then the IBM/EPSON
      printer, whose file lpt1.prn must hold the golden listing (today's date in the header
      written as DD-MM-YY); Esc, Esc, F10, "Salir".

With VELMORA_UPDATE_GOLDEN set the listing is written into GOLDEN_DIR instead.  Skips (77)
without tmux or Perl XBase.
"""

import datetime
import os
import subprocess
import sys

from taku_test import (SKIP, Check, exit_status, file_box, in_new_datadir, leave, start,
                       table_file, wait_bar, wait_frame)

READ_TABLE = r"""
use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
my @fields = split /,/, $ARGV[1];
for my $i (0 .. $t->last_record) {
  my %r = $t->get_record_as_hash($i);
  next if $r{_DELETED};
  print join("\t", map { my $v = $r{$_}; $v = "" unless defined $v; $v =~ s/\s+$//; $v }
             @fields), "\n";
}
"""

COUNTED = [("TOR-M6X30", 10), ("TUE-M6", 25)]
COUNT_DATE = "20261001"
GOLDEN = "movements_by_reference.prn"


def records(datadir, table, fields):
    """The live records of `table` read with Perl XBase, as tuples of texts."""
    out = subprocess.run(["perl", "-e", READ_TABLE, table_file(datadir, table), ",".join(fields)],
                         check=True, capture_output=True, timeout=30).stdout
    return [tuple(line.split("\t")) for line in out.decode("cp850").splitlines()]


def open_option(pane, downs, title):
    """From the bar: "Facturación", the option `downs` rows down, and its screen."""
    pane.keys("F")
    wait_frame(pane, 1)
    for _ in range(downs):
        pane.keys("Down")
    pane.keys("Enter")
    pane.wait_for(lambda s: any(title in r for r in s), title)


def start_on_bar(pane):
    first = pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s) or
                          any("Salir" in r for r in s[1:2]), "the colour question or the bar")
    if any("¿Tiene Monitor Color?" in r for r in first):
        pane.keys("Enter")
    wait_bar(pane)


def message(pane, text):
    return pane.wait_text(0, text)


def refused(pane, typed, box):
    """`typed` and Enter into the field, the error box `box` and a key to close it; the
    field is emptied for the value that follows."""
    pane.literal(typed)
    pane.keys("Enter")
    pane.wait_for(lambda s: any(box in r for r in s), f"{box!r} shown")
    pane.keys("Space")
    pane.wait_for(lambda s: not any(box in r for r in s), f"{box!r} closed")
    pane.keys("C-y")


def back_to_menu_and_leave(pane, check):
    """F10 from the screen, "Salir" from the bar, and the exit status."""
    pane.keys("F10")
    wait_bar(pane)
    leave(pane)
    check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")


def inventory(taku, datadir):
    check = Check()
    pane = start("taku-inventory", datadir, [taku, "TAKU"])
    try:
        start_on_bar(pane)
        open_option(pane, 2, "INVENTARIOS DE ALMACEN")
        message(pane, "Pulse la función deseada. <F10> vuelve al menú principal.")
        pane.keys("F3")
        message(pane, "Edite la nota de inventario. Pulse <F10> para acabar.")
        pane.keys("Enter")  # the series proposes the number
        pane.wait_for(lambda s: s[4][17:25] == "A/     1", "the number proposed")
        refused(pane, "0", "El número no puede ser nulo")
        pane.literal("1")
        pane.keys("Enter")
        pane.literal("011026")  # the date, then the observations
        pane.literal("RECUENTO DE OCTUBRE")
        pane.keys("Enter")
        message(pane, "Elija una opción o pulse F10 para salir.")
        for n, (reference, quantity) in enumerate(COUNTED):
            row = 11 + n
            if n == 1:
                refused(pane, "XXX", "El artículo no existe.")
            pane.literal(reference)
            pane.keys("Enter")
            message(pane, "Stock disponible:")
            pane.keys("Enter")  # the description as proposed
            pane.literal(str(quantity))
            pane.keys("Enter")
            pane.wait_for(lambda s, row=row, reference=reference:
                          s[row][2:2 + len(reference)] == reference and
                          s[row + 1][2:5] == "   ", f"line {n + 1} saved, the bar below")
        pane.keys("F10")
        pane.wait_for(lambda s: any("Confirme nueva nota de inventario (S/N)" in r for r in s),
                      "the question")
        pane.keys("S")
        screen = message(pane, "Pulse la función deseada. <F10> vuelve al menú principal.")
        screen = pane.wait_for(lambda s: s[11][2:11] == "TOR-M6X30", "the count shown")
        check.that(screen[4][17:25] == "A/     1" and "01-10-26" in screen[4] and
                   "RECUENTO DE OCTUBRE" in screen[5], "the count on the screen:\n" +
                   "\n".join(screen))
        back_to_menu_and_leave(pane, check)
    finally:
        pane.close()

    articles = {r[0]: r for r in records(datadir, "artic.dbf",
                                         ["REFEREN", "STOCKREAL", "INICIAL", "FECHA",
                                          "ENTRADAS", "SALIDAS"])}
    lines = records(datadir, "desglose.dbf",
                    ["TIPO", "SERIE", "NUMALB", "FECHA", "RECIBIDO", "NUMREF", "CANTIDAD"])
    for reference, quantity in COUNTED:
        later_in = later_out = all_in = all_out = 0.0
        for tipo, _, _, fecha, recibido, ref, cantidad in lines:
            if ref != reference:
                continue
            q = float(cantidad or 0)
            into = tipo == "1" and recibido == "S"
            out = tipo == "4" or (tipo == "2" and recibido == "S")
            all_in += q if into else 0
            all_out += q if out else 0
            if fecha > COUNT_DATE:
                later_in += q if into else 0
                later_out += q if out else 0
        a = articles.get(reference)
        check.that(a is not None, f"{reference} in ARTIC.DBF")
        if not a:
            continue
        expected = quantity + later_in - later_out
        check.that(float(a[1]) == expected, f"{reference}: STOCKREAL {expected} (the count "
                   f"{quantity} + {later_in} - {later_out}), found {a[1]}")
        check.that(float(a[2]) == quantity and a[3] == COUNT_DATE,
                   f"{reference}: INICIAL {quantity} and FECHA {COUNT_DATE}, found {a[2]} {a[3]}")
        check.that(float(a[4]) == all_in and float(a[5]) == all_out,
                   f"{reference}: ENTRADAS {all_in} and SALIDAS {all_out}, found {a[4]} {a[5]}")
        check.that(later_in + later_out > 0, f"{reference} moved after the count")
    counted = sorted((r[5], float(r[6])) for r in lines if r[0] == "7")
    check.that(counted == sorted((r, float(q)) for r, q in COUNTED),
               f"the count's lines in DESGLOSE: {counted}")
    notes = [r for r in records(datadir, "albaran.dbf", ["TIPOALB", "SERIE", "NUMALB", "FECHA",
                                                         "VARIOS", "ENTIDAD"]) if r[0] == "7"]
    check.that(notes == [("7", "A", "1", COUNT_DATE, "RECUENTO DE OCTUBRE", "")],
               f"the count in ALBARAN.DBF: {notes}")
    return check.done()


def listing(taku, datadir, golden_dir):
    check = Check()
    update = bool(os.environ.get("VELMORA_UPDATE_GOLDEN"))
    printed_file = os.path.join(datadir, "lpt1.prn")
    started = datetime.date.today()
    pane = start("taku-movements", datadir, [taku, "TAKU"])
    try:
        start_on_bar(pane)
        open_option(pane, 3, "Diario de Movimientos de Almacén")
        screen = message(pane, "Entidad: 4000001")
        check.that(screen[5].startswith("│1│A000001│01-09-26│"), "the first movement on top:\n"
                   + "\n".join(screen))
        pane.keys("NPage")
        pane.wait_for(lambda s: s[5] != screen[5], "the next page")
        pane.keys("F7")
        pane.wait_for(lambda s: any("BUSQUEDA DE MOVIMIENTOS DE ALMACEN" in r for r in s), "box")
        pane.keys("3")
        pane.wait_for(lambda s: any("Fecha: " in r for r in s[19:20]), "the date field")
        pane.literal("151026")
        found = pane.wait_for(lambda s: "20-10-26" in s[5][11:19] and
                              not any("BUSQUEDA" in r for r in s), "the first on or after it")
        dates = [(r[17:19], r[14:16], r[11:13]) for r in found[5:22] if r[11:19].strip("│ ")]
        check.that(dates == sorted(dates), "the journal in date order after the search:\n" +
                   "\n".join(found))

        pane.keys("F2")
        message(pane, "Especifique el tipo de ordenamiento")
        pane.keys("Enter")
        message(pane, "Especifique las condiciones del listado.")
        pane.literal("TOR")
        pane.keys("Enter")
        pane.literal("TUZ")
        pane.keys("Enter")
        pane.literal("010926")
        pane.literal("311226")
        pane.keys("Enter", "Enter")  # the types, the listing's date
        pane.wait_for(lambda s: "(PRT)" in s[19], "the pending choice")
        pane.literal("X")  # refused: the field is not left
        pane.literal("T")
        pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the device list")
        pane.keys("Escape")
        message(pane, "Especifique las condiciones del listado.")
        pane.keys("PageDown")  # the conditions as they stand
        pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the list again")
        pane.keys("Down", "Enter")
        file_box(pane, "lpt1.prn")
        message(pane, "Especifique las condiciones del listado.")
        check.that(os.path.exists(printed_file), "lpt1.prn written")
        pane.keys("Escape")
        message(pane, "Especifique el tipo de ordenamiento")
        pane.keys("Escape")
        message(pane, "Entidad:")
        back_to_menu_and_leave(pane, check)
    finally:
        pane.close()
    with open(printed_file, "rb") as f:
        printed = f.read()
    # The working date, taken when the program started (the test may cross midnight).
    for day in {started, datetime.date.today()}:
        printed = printed.replace(day.strftime("%d-%m-%y").encode() + b"     P",
                                  b"DD-MM-YY     P")
    golden = os.path.join(golden_dir, GOLDEN)
    if update:
        with open(golden, "wb") as f:
            f.write(printed)
    with open(golden, "rb") as f:
        check.that(printed == f.read(), f"lpt1.prn as {golden}")
    return check.done()


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    taku, mkdata, what = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    if subprocess.run(["perl", "-MXBase", "-e", "1"], capture_output=True).returncode != 0:
        print("Perl XBase (libdbd-xbase-perl) is not installed: skipped")
        return SKIP
    if what == "inventory":
        test = lambda datadir: inventory(taku, datadir)
    else:
        golden_dir = os.path.abspath(sys.argv[4])
        test = lambda datadir: listing(taku, datadir, golden_dir)
    return in_new_datadir(mkdata, "demo", "taku-stock-e2e-", test)


if __name__ == "__main__":
    sys.exit(main())
