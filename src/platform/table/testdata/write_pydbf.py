# Writes the reference table with python3-dbf: write_pydbf.py FILE.dbf
import datetime
import sys
import dbf

table = dbf.Table(sys.argv[1], 'NOMBRE C(20); IMPORTE N(10,2); FECHA D; ACTIVO L; NOTAS M',
                  codepage='cp850', dbf_type='db3')
table.open(dbf.READ_WRITE)
table.append(('Señor Núñez', 1234.5, datetime.date(2026, 12, 22), True, 'Año nuevo: ñ á é í ó ú'))
table.append(('borrado', -3, None, False, ''))
table.append(('largo', 0.25, datetime.date(1999, 1, 31), None, 'x' * 700 + 'fin'))
dbf.delete(table[1])
table.close()
