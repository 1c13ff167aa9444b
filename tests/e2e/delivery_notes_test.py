"""Delivery notes through the real program in tmux, on the demo company: from the menu,
"Facturación" -> "1. Albaranes de Proveedores", a new supplier note receiving 10 units of an
article no document had moved yet; then "2. Albaranes de Clientes", a customer note
delivering 4 of it; "Salir".  Then ARTIC.DBF is read with Perl XBase: STOCKREAL of the
article is 6, received 10, issued 4.

  delivery_notes_test.py TAKU MKDATA

Skips (77) without tmux or Perl XBase.
"""

import os
import subprocess
import sys

from taku_test import (SKIP, Check, back_and_leave, in_new_datadir, start, table_file, to_bar,
                       wait_bar, wait_frame)

READ_ARTICLES = r"""
use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my %r = $t->get_record_as_hash($i);
  next if $r{_DELETED};
  print join("\t", map { my $v = $r{$_}; $v = "" unless defined $v; $v =~ s/\s+$//; $v }
             qw(REFEREN STOCKREAL ENTRADAS SALIDAS PENDENT PENDSAL)), "\n";
}
"""


def articles(datadir):
    """REFEREN -> (STOCKREAL, ENTRADAS, SALIDAS, PENDENT, PENDSAL), read with Perl XBase."""
    out = subprocess.run(["perl", "-e", READ_ARTICLES, table_file(datadir, "artic.dbf")],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    result = {}
    for line in out.splitlines():
        parts = line.split("\t")
        result[parts[0]] = tuple(float(p or 0) for p in parts[1:])
    return result


def open_notes(pane, option_downs, title):
    """From the bar: "Facturación", the option `option_downs` rows down, and its screen."""
    pane.keys("F")
    wait_frame(pane, 1)
    for _ in range(option_downs):
        pane.keys("Down")
    pane.keys("Enter")
    pane.wait_for(lambda s: any(title in r for r in s), "the note screen")
    pane.wait_text(24, "<F10> Fin")


def enter_note(pane, account, reference, quantity):
    """F3, the header (series and number as proposed, today's date, the account), F6, one
    line, F10 and the confirmation; back on the note shown."""
    pane.keys("F3")
    pane.wait_text(0, "Edite el albarán. Pulse <F10> al acabar.")
    pane.keys("Enter", "Enter", "Enter")
    pane.literal(account)  # the full code moves on by itself
    pane.keys("F6")
    pane.wait_text(0, "Elija una opción o pulse F10 para salir.")
    pane.literal(reference)
    pane.keys("Enter")
    pane.wait_text(0, "Stock disponible:")
    pane.keys("Enter", "Enter")  # description as proposed, delivered "S"
    pane.literal(quantity)
    pane.keys("Enter", "Enter", "Enter")  # quantity, price as proposed, discount
    pane.wait_for(lambda s: s[12][2:2 + len(reference)] == " " * len(reference) and
                  s[11][2:2 + len(reference)] == reference, "the line saved, the bar below")
    pane.keys("F10")
    pane.wait_for(lambda s: any("Confirme nueva ficha (S/N)" in r for r in s), "the question")
    pane.keys("S")
    pane.wait_text(0, "Pulse la función deseada. <F10> vuelve al menú principal")
    return pane.wait_text(11, reference)


def run(taku, datadir, reference):
    check = Check()
    pane = start("taku-notes", datadir, [taku, "TAKU"])
    try:
        to_bar(pane)
        open_notes(pane, 0, "ALBARANES DE PROVEEDOR")
        screen = enter_note(pane, "4000001", reference, "10")
        check.that(screen[4][13:20] == "4000001", "the supplier on the note:\n" + "\n".join(screen))
        pane.keys("F10")
        wait_bar(pane)
        open_notes(pane, 1, "ALBARANES DE CLIENTES")
        screen = enter_note(pane, "4300001", reference, "4")
        check.that(screen[4][13:20] == "4300001", "the customer on the note:\n" + "\n".join(screen))
        back_and_leave(pane, check)
    finally:
        pane.close()
    figures = articles(datadir).get(reference)
    check.that(figures is not None, f"article {reference} in ARTIC.DBF")
    if figures:
        stock, received, issued, pending_in, pending_out = figures
        check.that(stock == 6, f"STOCKREAL 6, found {stock}")
        check.that(received == 10 and issued == 4, f"ENTRADAS 10 and SALIDAS 4, found "
                   f"{received} and {issued}")
        check.that(pending_in == 0 and pending_out == 0, "nothing pending")
    return check.done()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if subprocess.run(["perl", "-MXBase", "-e", "1"], capture_output=True).returncode != 0:
        print("Perl XBase (libdbd-xbase-perl) is not installed: skipped")
        return SKIP

    def on_demo(datadir):
        # An article the demo documents never moved.
        untouched = [ref for ref, f in sorted(articles(datadir).items()) if not any(f)]
        if not untouched:
            print("the demo has no article without movements")
            return 1
        return run(taku, datadir, untouched[0])

    return in_new_datadir(mkdata, "demo", "taku-notes-e2e-", on_demo)


if __name__ == "__main__":
    sys.exit(main())
