"""Document formats through the real program in tmux, on the demo company.

  formats_test.py TAKU MKDATA GOLDEN_DIR

Before the start, the demo's printers (IBM/EPSON on lpt1, HP LaserJet portrait on lpt2) get
three more, written with Perl XBase: HP LaserJet landscape on lpt3, Kyocera portrait on com1
and Kyocera landscape on com2, and the settings file sends every port to a file.  Then, from
the menu: "Facturación" -> "2. Albaranes de Clientes", F8 on the first customer note with the
delivered format, once on each printer: the printer's file holds the golden bytes of its
language.  F8 once more on the screen: the preview shows the note, its lines and, on its last
page, the totals with the amount in words.  Then "Utilidades" -> "1. Formularios Documentos":
a new customer-note format typed as a user would (a wrong type refused, the type from its
F1 list, a placeholder from the F1 list of codes), and F8 offers both formats; the new one
prints on the screen.  "Salir".

With VELMORA_UPDATE_GOLDEN set the printer files are written into GOLDEN_DIR instead.
Skips (77) without tmux or Perl XBase.
"""

import os
import subprocess
import sys

from taku_test import (SKIP, Check, exit_status, file_box, in_new_datadir, leave, start,
                       table_file, wait_bar, wait_frame)

# Device-list position (2 = the first printer) -> printer language and its file.
PRINTERS = [(2, "ibm", "lpt1"), (3, "hp_portrait", "lpt2"), (4, "hp_landscape", "lpt3"),
            (5, "kyocera_portrait", "com1"), (6, "kyocera_landscape", "com2")]

# The printers after the demo's two: NUMERO, NOMBRE, TIPO, CONECTOR, COLUMNAS, LINEAS, COLA.
ADD_PRINTERS = r"""
use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $p ([3, "HP apaisada", 3, "3"], [4, "Kyocera vertical", 4, "4"],
           [5, "Kyocera apaisada", 5, "5"]) {
  $t->set_record($t->last_record + 1, $p->[0], $p->[1], $p->[2], $p->[3], 80, 60, "")
    or die $t->errstr;
}
$t->close;
"""


def define_printers(datadir):
    subprocess.run(["perl", "-e", ADD_PRINTERS, table_file(datadir, "impres.dbf")],
                   check=True, capture_output=True, timeout=30)
    with open(os.path.join(datadir, "impresoras.cfg"), "w") as f:
        for _, _, port in PRINTERS:
            f.write(f"{port} = file {port}.prn\n")


def open_customer_notes(pane):
    pane.keys("F")
    wait_frame(pane, 1)
    pane.keys("Down", "Enter")
    pane.wait_for(lambda s: any("ALBARANES DE CLIENTES" in r for r in s), "the note screen")
    return pane.wait_text(0, "Pulse la función deseada.")


def choose_device(pane, position):
    """F8 was pressed: the device list, the entry `position`, and back on the note."""
    pane.wait_for(lambda s: any("Elija dispositivo:" in r for r in s), "the device list")
    for _ in range(position - 1):
        pane.keys("Down")
    pane.keys("Enter")


def back_on_the_note(pane):
    return pane.wait_for(lambda s: "Pulse la función deseada." in s[0] and
                         not any("Elija dispositivo:" in r for r in s), "the note again")


def run(taku, datadir, golden_dir):
    check = Check()
    update = bool(os.environ.get("VELMORA_UPDATE_GOLDEN"))
    define_printers(datadir)
    pane = start("taku-formats", datadir, [taku, "TAKU"])
    try:
        pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s), "the question")
        pane.keys("Enter")
        wait_bar(pane)
        check.that(os.path.exists(os.path.join(datadir, "FORMUL.NT1")),
                   "the format list loaded at the first start made FORMUL.NT1")
        open_customer_notes(pane)
        for position, language, port in PRINTERS:
            target = os.path.join(datadir, port + ".prn")
            pane.keys("F8")
            choose_device(pane, position)
            file_box(pane, port + ".prn")
            back_on_the_note(pane)
            with open(target, "rb") as f:
                printed = f.read()
            golden = os.path.join(golden_dir, f"note_{language}.prn")
            if update:
                with open(golden, "wb") as f:
                    f.write(printed)
            with open(golden, "rb") as f:
                check.that(printed == f.read(), f"{language}: {port}.prn as {golden}")

        # The screen: the preview, first page and (PgDn) the totals of the last page, the
        # same text as the printers got without their control strings.
        with open(os.path.join(datadir, "lpt1.prn"), "rb") as f:
            rows = f.read().decode("cp850").replace("\x1bE", "").replace("\x1bF", "") \
                .replace("\x0e", "").replace("\x14", "").replace("\x12", "").split("\r\n")
        first_line = rows[16]  # the first line of the note, in the zone from line 17
        total = next(r for r in rows if "TOTAL" in r)
        words = next(r for r in rows if r.startswith("Son: "))
        pane.keys("F8")
        choose_device(pane, 1)
        first = pane.wait_text(0, "Consulte listado con teclas de edición.")
        check.that("SUMINISTROS VELMORA, S.L." in first[2], "company on the preview")
        check.that("ALBARAN DE CLIENTE" in first[7], "title on the preview")
        check.that(any("Número    A/1" in r for r in first), "the number on the preview")
        check.that(first[18] == "║" + first_line[:78].ljust(78) + "║",
                   f"the first line on the preview: {first_line!r}\n" + "\n".join(first))
        pane.keys("NPage", "NPage", "NPage")
        last = pane.wait_for(lambda s: any("Son: " in r for r in s), "the totals page")
        check.that(any(r == "║" + total[:78].ljust(78) + "║" for r in last), "the total")
        check.that(any(r == "║" + words[:78].ljust(78) + "║" for r in last),
                   "the amount in words:\n" + "\n".join(last))
        pane.keys("Escape")
        back_on_the_note(pane)
        check.that(not os.path.exists(os.path.join(datadir, "TMP.0")), "preview file deleted")
        pane.keys("F10")
        wait_bar(pane)

        # A second customer-note format on the format screen.
        pane.keys("U")
        wait_frame(pane, 2)
        pane.keys("Enter")
        pane.wait_text(2, "DEFINICION DE FORMULARIOS")
        pane.wait_text(24, "<F3> Altas")
        pane.keys("F3")
        pane.wait_text(0, "Edite el concepto.")
        pane.literal("corto")
        pane.keys("Enter")
        pane.literal("5")  # no such type
        pane.wait_for(lambda s: any("El tipo no es correcto." in r for r in s), "the refusal")
        pane.keys("Space")
        pane.keys("F1")
        pane.wait_for(lambda s: any("Elija un tipo:" in r for r in s), "the list of types")
        pane.keys("Down", "Enter")  # 2. Albaranes de Cliente
        pane.wait_text(5, "Tipo Documento:    2")
        pane.literal("3")  # lines: "3" and Enter
        pane.keys("Enter")
        pane.wait_text(0, "Edite el texto con teclas de edición.")
        pane.literal("Para: ")
        pane.keys("F1")
        pane.wait_for(lambda s: any("CODIGO         EXPLICACION" in r for r in s), "the codes")
        pane.literal("NOM")
        pane.keys("Enter")
        pane.wait_text(7, "Para: {NOM}")
        pane.keys("F10")
        pane.wait_for(lambda s: any("Confirme formulario (S/N)" in r for r in s), "the question")
        pane.keys("S")
        pane.wait_text(4, "Nombre: CORTO")
        pane.keys("F10")
        wait_bar(pane)

        open_customer_notes(pane)
        pane.keys("F8")
        pane.wait_for(lambda s: any("Elija un tipo de formulario:" in r for r in s),
                      "the choice of formats")
        pane.keys("Down", "Enter")  # CORTO comes after ALBARAN CLIENTE
        choose_device(pane, 1)
        preview = pane.wait_text(0, "Consulte listado con teclas de edición.")
        check.that(preview[2].startswith("║Para: BRICO "), "the new format:\n" +
                   "\n".join(preview))
        pane.keys("Escape")
        back_on_the_note(pane)
        pane.keys("F10")
        wait_bar(pane)
        leave(pane)
        check.that(exit_status(pane.status_file) == 0, "exit status 0 after Salir")
    finally:
        pane.close()
    return check.done()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    golden_dir = os.path.abspath(sys.argv[3])
    if subprocess.run(["perl", "-MXBase", "-e", "1"], capture_output=True).returncode != 0:
        print("Perl XBase (libdbd-xbase-perl) is not installed: skipped")
        return SKIP
    return in_new_datadir(mkdata, "demo", "taku-formats-e2e-",
                          lambda datadir: run(taku, datadir, golden_dir))


if __name__ == "__main__":
    sys.exit(main())
