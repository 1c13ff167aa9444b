"""Work in progress on the terminal: the demo company with its movement lines copied up to
2,000,000 and their indexes removed.  The start rebuilds the indexes: "Creando índice" must
be on the terminal while a build runs.  Then the articles' statistics recomputation over
every article: its record counter must be seen changing while it runs.

  progress_test.py TAKU MKDATA
"""

import os
import struct
import sys
import time

from taku_test import (COLOUR_QUESTION, Check, back_and_leave, in_new_datadir, start,
                       table_file, wait_frame)

LINES = 2_000_000


def field_place(data, name):
    """(offset in the record, width) of the field `name` of a table's header bytes."""
    offset = 1
    for at in range(32, len(data), 32):
        if data[at:at + 1] == b"\r":
            break
        if data[at:at + 11].rstrip(b"\0") == name:
            return offset, data[at + 16]
        offset += data[at + 16]
    raise AssertionError("no field %r" % name)


def grow_lines(datadir, n):
    """DESGLOSE.DBF with its live records repeated up to n records; its indexes removed.
    The copies have no unit price, so that the articles' values stay within their fields
    (a value too wide for its field is refused, not stored)."""
    path = table_file(datadir, "desglose.dbf")
    with open(path, "rb") as f:
        data = f.read()
    count, header, size = struct.unpack("<IHH", data[4:12])
    live = [data[header + i * size:header + (i + 1) * size] for i in range(count)
            if data[header + i * size:header + i * size + 1] == b" "]
    at, width = field_place(data[:header], b"PUNIT")
    copies = [r[:at] + b" " * width + r[at + width:] for r in live]
    body = b"".join(live) + b"".join(copies) * (n // len(copies) + 1)
    with open(path, "wb") as f:
        f.write(data[:4] + struct.pack("<I", n) + data[8:header])
        f.write(body[:n * size])
        f.write(b"\x1a")
    for name in os.listdir(datadir):
        if name.upper().startswith("DESGLOSE.NT"):
            os.remove(os.path.join(datadir, name))


def watch(pane, row, until, timeout=60.0):
    """The texts seen on `row` (in order, each once) until `until(screen)` holds."""
    seen = []
    deadline = time.monotonic() + timeout
    while True:
        screen = pane.text()
        text = screen[row].rstrip()
        if not seen or seen[-1] != text:
            seen.append(text)
        if until(screen):
            return seen
        if time.monotonic() > deadline:
            raise AssertionError("waited; seen on row %d:\n%s" % (row, "\n".join(seen)))
        time.sleep(0.01)


def run(taku, datadir):
    check = Check()
    grow_lines(datadir, LINES)
    pane = start("taku-progress", datadir, [taku, "TAKU"])
    try:
        pane.wait_for(lambda s: any(COLOUR_QUESTION in r for r in s), "the colour question")
        pane.keys("Enter")
        seen = watch(pane, 0, lambda s: "Almacén" in s[1] and "Salir" in s[1])
        builds = [t for t in seen if t.startswith("Creando índice DESGLOSE.NT")]
        check.that(len(builds) >= 2, "index builds seen while they ran:\n" + "\n".join(seen))

        pane.keys("Enter")  # Almacén
        wait_frame(pane, 0)
        pane.keys("Enter")  # 1. Artículos
        pane.wait_text(2, "FICHERO DE ARTICULOS")
        pane.keys("F9")
        pane.wait_text(3, "AJUSTE DE ESTADISTICAS DE ARTICULOS")
        pane.keys("Enter")  # by reference
        pane.wait_text(24, "<F10> Confirma")
        pane.keys("Enter")
        pane.literal("ZZZZZZZZZZZZZZZ")
        pane.keys("F10")
        pane.wait_for(lambda s: any("Confirme operación (S/N)" in r for r in s), "the question")
        pane.keys("S")
        # The run has begun once its message is up; it has ended when the parameters are
        # asked for again.
        seen = watch(pane, 0, lambda s: s[0].startswith("Ajustando datos"))
        seen += watch(pane, 0, lambda s: s[0].startswith("Seleccione par"))
        counters = {t for t in seen if t.startswith("Ajustando datos de almacén ... Registro #")}
        check.that(len(counters) >= 2, "the counter seen moving:\n" + "\n".join(seen))

        pane.keys("Escape")
        pane.wait_text(24, "<ESC> Cancela")
        pane.keys("Escape")
        pane.wait_text(2, "FICHERO DE ARTICULOS")
        back_and_leave(pane, check)
    finally:
        pane.close()
    return check.done()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    taku, mkdata = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return in_new_datadir(mkdata, "demo", "taku-progress-e2e-", lambda d: run(taku, d))


if __name__ == "__main__":
    sys.exit(main())
