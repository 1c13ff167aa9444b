#!/usr/bin/env python3
"""Finds field names written as strings where the typed records must be used.

    check_field_names.py --root DIR

The stored field names are those of the records' layouts (src/data/records.cpp).  A string
literal that is one of them (as stored, upper case) and is used as a field's name is
reported in the screens' folders (src/masters, src/printing, src/shell) and in the data
layer outside the catalogue and the records: the argument of a field access (get, put,
field_index, attach_index, create_index), the key of a pair ({"CUENTA", ...}), one of a list
of field names ({"PRECIO1", "PRECIO2"}) or a side of a comparison.  Texts that happen to be
such a word ("TOTAL" on a listing) are not fields.  Tests are held to it too.  Prints one line
per find and exits 1 when there is any.
"""

import argparse
import os
import re
import sys

FIELD = re.compile(r'\b(?:c|n|d|logical|memo)\("([A-Z0-9_]+)"')
# A literal followed by _cp is a text of the program (a placeholder code, a label), never a
# field.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"(?!_cp)')
FOLDERS = ('src/masters', 'src/printing', 'src/shell', 'src/data')
ALLOWED = ('src/data/records.cpp', 'src/data/records.h', 'src/data/records_impl.h',
           'src/data/catalogue.cpp', 'src/data/catalogue.h')


def field_names(root):
    with open(os.path.join(root, 'src/data/records.cpp'), encoding='utf-8') as fh:
        return {name.upper() for name in FIELD.findall(fh.read())}


ACCESS = re.compile(r'\b(?:get|put|field_index|attach_index|create_index|index_of)\(\s*$')


def used_as_field(code, m, names):
    before = code[:m.start()].rstrip()
    after = code[m.end():].lstrip()
    if ACCESS.search(code[:m.start()]):
        return True                      # a.get("CUENTA"), t->field_index("NOMBRE")
    if before.endswith('{') and after.startswith(','):
        return True                      # {"CUENTA", Value(...)}
    if before.endswith(('==', '!=')) or after.startswith(('==', '!=')):
        return True                      # name == "NOMBRE"
    # One of a list of field names: {"PRECIO1", "PRECIO2"}.
    neighbours = LITERAL.findall(code)
    if (before.endswith((',', '{')) and after.startswith((',', '}')) and
            sum(1 for n in neighbours if n in names) >= 2):
        return True
    return False


def strip_comments(line):
    out, quoted, i = [], False, 0
    while i < len(line):
        ch = line[i]
        if quoted:
            out.append(ch)
            if ch == '\\' and i + 1 < len(line):
                out.append(line[i + 1])
                i += 1
            elif ch == '"':
                quoted = False
        elif line.startswith('//', i):
            break
        else:
            out.append(ch)
            quoted = ch == '"'
        i += 1
    return ''.join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', required=True)
    args = ap.parse_args()
    names = field_names(args.root)
    finds = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(args.root, folder)):
            for f in sorted(files):
                if not f.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, args.root)
                if rel in ALLOWED:
                    continue
                with open(path, encoding='utf-8', errors='replace') as fh:
                    for number, line in enumerate(fh, 1):
                        code = strip_comments(line)
                        for m in LITERAL.finditer(code):
                            if m.group(1) in names and used_as_field(code, m, names):
                                finds.append(f'{rel}:{number}: "{m.group(1)}" is a field name; use the record')
    for f in finds:
        print(f)
    if finds:
        return 1
    print(f'field names: none written as strings in {", ".join(FOLDERS)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
