#!/usr/bin/env python3
"""Reads an LDIF file with python-ldap's parser and compares it, record by
record and attribute by attribute, with the records a test expects.

Usage: check_ldif.py LDIF EXPECTED

EXPECTED is a JSON list of [dn, [[attribute, value], ...]] in file order;
every text holds one code point per byte (Latin-1), so any bytes can be
given. Exit status: 0 when everything matches, 1 with the differences
printed, 2 when python-ldap is not installed.
"""

import json
import sys

try:
    import ldif
except ImportError:
    print("python-ldap is not installed")
    sys.exit(2)


def as_bytes(text):
    return text.encode("latin-1")


def expected_records(path):
    with open(path, encoding="utf-8") as f:
        records = json.load(f)
    result = []
    for dn, attributes in records:
        entry = {}
        for name, value in attributes:
            entry.setdefault(name, []).append(as_bytes(value))
        result.append((as_bytes(dn).decode("utf-8"), entry))
    return result


def parsed_records(path):
    with open(path, "rb") as f:
        parser = ldif.LDIFRecordList(f)
        parser.parse()
    return parser.all_records


def differences(parsed, expected):
    problems = []
    if len(parsed) != len(expected):
        problems.append("%d records parsed, %d expected" % (len(parsed), len(expected)))
    for index, (got, want) in enumerate(zip(parsed, expected)):
        if got[0] != want[0]:
            problems.append("record %d: dn %r, expected %r" % (index, got[0], want[0]))
        if got[1] != want[1]:
            problems.append("record %d (%s): attributes %r, expected %r"
                            % (index, want[0], got[1], want[1]))
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 1
    try:
        parsed = parsed_records(sys.argv[1])
    except ValueError as error:
        print("the LDIF parser refused the file: %s" % error)
        return 1
    problems = differences(parsed, expected_records(sys.argv[2]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
