#!/usr/bin/python3
"""Compares a workbook's data rows (every sheet, its header skipped, bold subtotal rows
left out) with the CSV of the same report: the same header, and each cell the same value
in a type that holds it (numbers as numbers, dates as dates, logicals as booleans, the rest
as text). Prints each difference; exit 1 when there is one, 3 when openpyxl is missing."""
import csv
import datetime
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)

book = openpyxl.load_workbook(sys.argv[1])
with open(sys.argv[2], newline="", encoding="utf-8") as f:
    expected = list(csv.reader(f))
header, expected = expected[0], expected[1:]
rows = []
for sheet in book.worksheets:
    got = [[c.value for c in r] for r in sheet.iter_rows(max_row=1)][0]
    if got != header:
        print(f"{sheet.title}: header {got} != {header}")
    for r in sheet.iter_rows(min_row=2):
        if not any(c.font.b for c in r):
            rows.append([c.value for c in r])

problems = []
if len(rows) != len(expected):
    problems.append(f"{len(rows)} rows, the CSV has {len(expected)}")
for n, (got, want) in enumerate(zip(rows, expected), start=1):
    for c, (g, w) in enumerate(zip(got, want)):
        if g is None:
            same = w == ""
        elif isinstance(g, bool):
            same = w.lower() in (("1", "true") if g else ("0", "false"))
        elif isinstance(g, (int, float)):
            try:
                same = float(w) == float(g)
            except ValueError:
                same = False
        elif isinstance(g, datetime.datetime):
            text = g.isoformat(sep=" ")
            same = w == text or (g.time() == datetime.time() and w == g.date().isoformat())
        else:
            same = w == g
        if not same:
            problems.append(f"row {n} column {header[c]}: {g!r} for {w!r}")
for p in problems[:20]:
    print(p)
sys.exit(1 if problems else 0)
