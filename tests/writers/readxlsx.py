#!/usr/bin/python3
"""Reads a workbook back with openpyxl and prints it as JSON, one object per sheet:
its name, frozen cell, autofilter range and rows; each row its outline level and cells,
each cell [value as text, type, number format, bold]. Types: n number, s text, d date,
b boolean, "" empty. Exit 3 when openpyxl is missing (the test then skips)."""
import json
import sys

try:
    import openpyxl
except ImportError:
    print("openpyxl is not installed", file=sys.stderr)
    sys.exit(3)


def cell(c):
    v = c.value
    if v is None:
        return ["", "", c.number_format, bool(c.font.b)]
    if isinstance(v, bool):
        kind, text = "b", "True" if v else "False"
    elif isinstance(v, (int, float)):
        kind, text = "n", repr(float(v))
    elif hasattr(v, "isoformat"):
        kind, text = "d", v.isoformat()
    else:
        kind, text = "s", str(v)
    return [text, kind, c.number_format, bool(c.font.b)]


book = openpyxl.load_workbook(sys.argv[1])
out = []
for sheet in book.worksheets:
    rows = []
    for r in sheet.iter_rows():
        level = sheet.row_dimensions[r[0].row].outlineLevel or 0
        rows.append({"level": level, "cells": [cell(c) for c in r]})
    out.append({"name": sheet.title, "freeze": sheet.freeze_panes,
                "filter": sheet.auto_filter.ref, "rows": rows,
                "widths": [sheet.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width
                           for i in range(sheet.max_column)]})
json.dump(out, sys.stdout)
