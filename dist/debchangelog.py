#!/usr/bin/env python3
"""Writes the Debian changelog of the package from the hand-kept CHANGELOG.md.

    debchangelog.py CHANGELOG.md PACKAGE REVISION MAINTAINER OUT

Each release of CHANGELOG.md ("## VERSION (YYYY-MM-DD)" and its "- " items) becomes one
entry "PACKAGE (VERSION-REVISION) unstable; urgency=medium", signed by MAINTAINER at noon
UTC of the release date. The output is plain text; the build compresses it (gzip -9n).
"""

import datetime
import email.utils
import re
import sys
import textwrap


def releases(text):
    release = None
    for line in text.splitlines():
        head = re.match(r"^## +(\S+) +\((\d{4}-\d{2}-\d{2})\)\s*$", line)
        if head:
            release = {"version": head.group(1), "date": head.group(2), "items": []}
            yield release
        elif release is None:
            continue
        elif line.startswith("- "):
            release["items"].append(line[2:].strip())
        elif line.startswith("  ") and line.strip() and release["items"]:
            release["items"][-1] += " " + line.strip()


def entry(package, revision, maintainer, release):
    day = datetime.datetime.strptime(release["date"], "%Y-%m-%d")
    stamp = email.utils.format_datetime(
        day.replace(hour=12, tzinfo=datetime.timezone.utc))
    lines = [f"{package} ({release['version']}-{revision}) unstable; urgency=medium", ""]
    for item in release["items"]:
        lines += textwrap.wrap(item, width=78, initial_indent="  * ",
                               subsequent_indent="    ", break_on_hyphens=False)
    lines += ["", f" -- {maintainer}  {stamp}", ""]
    return "\n".join(lines)


def main(source, package, revision, maintainer, out):
    with open(source, encoding="utf-8") as f:
        found = list(releases(f.read()))
    if not found or not all(r["items"] for r in found):
        sys.exit(f"debchangelog: {source} has no release, or a release without changes")
    # The newest release gets this build's package revision; older ones were revision 1.
    text = "\n".join(entry(package, revision if i == 0 else "1", maintainer, r)
                     for i, r in enumerate(found))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
