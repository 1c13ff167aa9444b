# Prints every record of a table as read by one of the Python readers:
#   read_python.py dbfread|dbf FILE.dbf
# One line per record: flag|field|field|...  Numbers with four decimals, dates YYYY-MM-DD,
# logicals T/F/None, texts without trailing blanks.  dbfread gives the live records first,
# then the deleted ones.
import sys


def show(v):
    if v is None:
        return 'None'
    if isinstance(v, bool):
        return 'T' if v else 'F'
    if isinstance(v, (int, float)):
        return '%.4f' % v
    if hasattr(v, 'isoformat'):
        return v.isoformat()
    return str(v).rstrip(' ')


def with_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, encoding='cp850', char_decode_errors='strict')
    for flag, records in ((' ', table.records), ('*', table.deleted)):
        for r in records:
            values = ['' if v is None and f.type == 'M' else show(v)
                      for f, v in zip(table.fields, r.values())]
            print('|'.join([flag] + values))


def with_dbf(path):
    import dbf
    table = dbf.Table(path, codepage='cp850')
    table.open(dbf.READ_ONLY)
    for r in table:
        flag = '*' if dbf.is_deleted(r) else ' '
        print('|'.join([flag] + [show(r[i]) for i in range(len(table.field_names))]))
    table.close()


{'dbfread': with_dbfread, 'dbf': with_dbf}[sys.argv[1]](sys.argv[2])
