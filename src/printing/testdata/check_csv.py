#!/usr/bin/python3
"""Checks the spreadsheet file of a listing against the same listing printed to a file.

    check_csv.py LISTING.csv LISTING.prn

The printed listing (CP850, IBM/EPSON codes) gives the column legend and every line; the
spreadsheet is read with the csv module as a spreadsheet reads it (UTF-8 with a byte-order
mark, ";" between cells).  Every cell is compared with what the printed line shows in that
column: a number with its thousands points taken out, a text as the start of the value
(the printed column cuts it to its width).  Group rows must precede the lines of their group
(in the fixture listing the group title names the first letter of the references) and, when
the listing prints its groups' titles inside the rules ("| *** 4300003 NAME ***"), be those
titles in their order.  Prints the counts of rows
found, or what differs (exit status 1).
"""
import csv
import re
import sys

CONTROL = re.compile(rb"\x1b(?:&d[D@]|[EF])|[\x0e\x0f\x12\x14]")
NUMBER = re.compile(r"^-?\d+(,\d+)?$")


def printed_pages(path):
    """The pages of a print file (CP850, IBM/EPSON codes, or none), each a list of lines as
    they stand on the paper, control strings left out."""
    data = CONTROL.sub(b"", open(path, "rb").read()).decode("cp850")
    pages = []
    for page in data.split("\f"):
        lines = []
        for raw in page.split("\r\n"):
            cells = []
            col = 0
            for ch in raw:  # a carriage return goes back to the edge; blanks print nothing
                if ch == "\r":
                    col = 0
                    continue
                while len(cells) <= col:
                    cells.append(" ")
                if ch != " ":
                    cells[col] = ch
                col += 1
            lines.append("".join(cells))
        pages.append(lines)
    return pages


def printed_lines(path):
    return [line for page in printed_pages(path) for line in page]


def in_letter_group(group, cells):
    """The fixture listing's groups: the title ends with the first letter of the references."""
    return cells[0].startswith(group[-1])


def compare(csv_path, prn_path, in_group=in_letter_group):
    """What differs between the spreadsheet and the printed listing, and the counts of the
    rows: detail lines (""), "SUBTOTAL", "TOTAL" and "GRUPO".  in_group(title, cells) says
    whether a detail line belongs to the group of that title."""
    problems = []
    raw = open(csv_path, "rb").read()
    if not raw.startswith(b"\xef\xbb\xbf"):
        problems.append("no byte-order mark")
    with open(csv_path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))

    lines = printed_lines(prn_path)
    legend = next(l for l in lines if l.startswith("|"))
    rules = [i for i, c in enumerate(legend) if c == "|"]
    spans = list(zip(rules, rules[1:]))

    def cells_of(line):
        return [line[a + 1:b].strip() for a, b in spans]

    details, subtotals, totals, groups = [], [], [], []
    for line in lines:
        if not line.startswith("|") or line == legend or not line[1:].strip(" |"):
            continue
        if "*** SUBTOTAL ***" in line:
            subtotals.append(line)
        elif "*** TOTALES ***" in line:
            totals.append(line)
        elif line[1:].strip(" |").startswith("*** "):  # a group's title inside the rules
            groups.append(line[1:].strip(" |")[4:].rstrip(" *"))
        else:
            details.append(line)

    header = rows[0]
    if header != [""] + cells_of(legend):
        problems.append("header %r, legend %r" % (header, cells_of(legend)))

    def same(csv_cell, shown, width):
        if NUMBER.match(csv_cell):
            return shown.replace(".", "") == csv_cell
        return csv_cell.startswith(shown) and csv_cell[:width].strip() == shown

    counts = {"": 0, "SUBTOTAL": 0, "TOTAL": 0, "GRUPO": 0}
    group = None
    for n, row in enumerate(rows[1:], start=2):
        mark, cells = row[0], row[1:]
        if mark not in counts:
            problems.append("row %d: mark %r" % (n, mark))
            continue
        if mark == "GRUPO":
            group = cells[0]
            if groups and (counts[mark] >= len(groups) or groups[counts[mark]] != group):
                problems.append("row %d: group %r, printed %r"
                                % (n, group, groups[counts[mark]:][:1]))
            counts[mark] += 1
            continue
        source = {"": details, "SUBTOTAL": subtotals, "TOTAL": totals}[mark]
        if counts[mark] >= len(source):
            problems.append("row %d: more %r rows than printed" % (n, mark))
            continue
        line = source[counts[mark]]
        counts[mark] += 1
        shown = cells_of(line)
        if len(cells) != len(shown):
            problems.append("row %d: %d cells, %d columns" % (n, len(cells), len(shown)))
            continue
        for i, (c, p) in enumerate(zip(cells, shown)):
            width = spans[i][1] - spans[i][0] - 1
            if mark and not c:
                continue  # the label of a total block stands where no total is
            if not same(c, p, width):
                problems.append("row %d column %d: %r printed as %r" % (n, i + 1, c, p))
        if mark == "" and group is not None and not in_group(group, cells):
            problems.append("row %d: %r outside its group %r" % (n, cells[0], group))

    if groups and counts["GRUPO"] != len(groups):
        problems.append("%d groups, %d printed" % (counts["GRUPO"], len(groups)))
    for mark, source in (("", details), ("SUBTOTAL", subtotals), ("TOTAL", totals)):
        if counts[mark] != len(source):
            problems.append("%d %r rows, %d printed" % (counts[mark], mark, len(source)))
    return problems, counts


def main(csv_path, prn_path):
    problems, counts = compare(csv_path, prn_path)
    if problems:
        print("\n".join(problems))
        return 1
    print("%d lines, %d subtotals, %d total, %d groups"
          % (counts[""], counts["SUBTOTAL"], counts["TOTAL"], counts["GRUPO"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
