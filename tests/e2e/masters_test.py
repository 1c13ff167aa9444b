"""The customer and supplier screen through the real program in tmux: from the menu,
"Almacén" -> "2. Entidades", a customer added with every field, F10 back to the menu,
"Salir"; then the record is read back from CLIENTES.DBF with dbfread.

  masters_test.py TAKU MKDATA
"""

import os
import sys

from taku_test import (SKIP, Check, back_and_leave, in_new_datadir, start, table_file,
                       wait_bar, wait_frame)

# (text typed, key after it or None when the full field moves on by itself, field, stored)
ENTRY = [
    ("4300001", None, "CUENTA", "4300001"),
    ("ferreTERÍA NÚÑEZ", "Enter", "NOMBRE", "FERRETERÍA NÚÑEZ"),
    ("Ferretería Núñez e Hijos, S.L.", "Enter", "RASOCIAL", "Ferretería Núñez e Hijos, S.L."),
    ("Calle del Carmen, 12", "Enter", "DIREC", "Calle del Carmen, 12"),
    ("Alcalá de Henares", "Enter", "MUNICIPIO", "Alcalá de Henares"),
    ("28801", None, "CODPOST", "28801"),
    ("Madrid", "Enter", "PROVIN", "Madrid"),
    ("91 888 10 20", "Enter", "TELEF", "91 888 10 20"),
    ("91 888 10 21", "Enter", "FAX", "91 888 10 21"),
    ("tx-44", "Enter", "TELEX", "TX-44"),
    ("b28999111", "Enter", "CIF", "B28999111"),
    ("giro a 30 y 60 DÍAS", "Enter", "FORMPAGO", "GIRO A 30 Y 60 DÍAS"),
    ("10", None, "DPAGO_1", 10),
    ("25", None, "DPAGO_2", 25),
    ("20.5", None, "PCONTADO", 20.5),
    ("30", "Enter", "P30DIAS", 30),
    ("49.5", None, "P60DIAS", 49.5),
    ("0", "Enter", "P90DIAS", 0),
    ("2.5", None, "DTOLINEA", 2.5),
    ("3", "Enter", "DTOPIE", 3),
    ("1.5", None, "DTOFAC", 1.5),  # the last field: the form ends by itself
]


def add_customer(taku, datadir):
    check = Check()
    pane = start("taku-masters", datadir, [taku, "TAKU"])
    try:
        pane.wait_for(lambda s: any("¿Tiene Monitor Color?" in r for r in s), "the colour question")
        pane.keys("Enter")
        wait_bar(pane)
        pane.keys("Enter")  # Almacén
        wait_frame(pane, 0)
        pane.keys("Down", "Enter")  # 2. Entidades
        pane.wait_text(2, "FICHERO DE CLIENTES Y PROVEEDORES")
        pane.wait_text(24, "<F3> Altas")
        pane.keys("F3")
        pane.wait_text(0, "Edite la ficha de la entidad. Pulse <F10> al acabar.")
        for typed, after, _, _ in ENTRY:
            pane.literal(typed)
            if after:
                pane.keys(after)
        screen = pane.wait_for(lambda s: any("Confirme nueva ficha (S/N)" in r for r in s),
                               "the confirmation")
        pane.keys("S")
        screen = pane.wait_text(0, "Pulse la función deseada. <F10> vuelve al menú principal.")
        # (rows reach the pane in order: wait for the last one checked)
        screen = pane.wait_for(lambda s: "4300001" in s[4] and s[18][13:18] == " 20.5",
                               "the new record on screen")
        check.that(screen[4][29:45] == "FERRETERÍA NÚÑEZ", "the new record on screen:\n" +
                   "\n".join(screen))
        check.that(screen[18][13:18] == " 20.5", "% Contado on screen")
        back_and_leave(pane, check)
    finally:
        pane.close()

    from dbfread import DBF
    path = table_file(datadir, "clientes.dbf")
    check.that(path is not None, "CLIENTES.DBF exists")
    if path:
        records = list(DBF(path, encoding="cp850"))
        check.that(len(records) == 1, f"one record in CLIENTES.DBF, found {len(records)}")
        if records:
            rec = records[0]
            for _, _, field, stored in ENTRY:
                got = rec[field]
                if isinstance(got, str):
                    got = got.rstrip()
                check.that(got == stored, f"{field}: expected {stored!r}, found {got!r}")
    return check.done()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        import dbfread  # noqa: F401
    except ImportError:
        print("python3-dbfread is not installed: skipped")
        return SKIP
    return in_new_datadir(mkdata, "empty", "taku-masters-e2e-",
                          lambda datadir: add_customer(taku, datadir))


if __name__ == "__main__":
    sys.exit(main())
