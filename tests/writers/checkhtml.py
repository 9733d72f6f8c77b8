#!/usr/bin/python3
"""Checks an HTML page strictly with html.parser: every element closed in order, no script,
no attribute that loads anything, a charset declared; prints the text of each table row,
cells joined by "|", one row a line (a row's class first, in brackets)."""
import sys
from html.parser import HTMLParser

VOID = {"meta", "br", "hr", "img", "link", "input", "col"}
LOADS = {"src", "href", "srcset", "data", "action", "background", "poster"}


class Strict(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.rows, self.row, self.cell = [], [], None, None
        self.charset = False

    def fail(self, why):
        print(f"line {self.getpos()[0]}: {why}", file=sys.stderr)
        sys.exit(1)

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "iframe", "object", "embed", "link", "img"):
            self.fail(f"<{tag}> in the page")
        for name, value in attrs:
            if name in LOADS or name.startswith("on"):
                self.fail(f"attribute {name} on <{tag}>")
            if "url(" in (value or ""):
                self.fail("url( in an attribute")
        if tag == "meta" and ("charset", "utf-8") in attrs:
            self.charset = True
        if tag == "tr":
            self.row = ["[" + dict(attrs).get("class", "") + "]"]
        if tag in ("td", "th"):
            self.cell = ""
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.fail(f"</{tag}> closes {self.stack[-1] if self.stack else 'nothing'}")
        self.stack.pop()
        if tag in ("td", "th"):
            self.row.append(self.cell)
            self.cell = None
        if tag == "tr":
            self.rows.append(self.row)

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        elif self.stack and self.stack[-1] == "style" and "url(" in data:
            self.fail("url( in the stylesheet")


raw = open(sys.argv[1], "rb").read()
page = Strict()
page.feed(raw.decode("utf-8"))
page.close()
if page.stack:
    page.fail("unclosed " + ",".join(page.stack))
if not page.charset or not raw.startswith(b"<!DOCTYPE html>"):
    page.fail("no doctype or no utf-8 charset")
for row in page.rows:
    print(row[0] + "|".join(row[1:]))
