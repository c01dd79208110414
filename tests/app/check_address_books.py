#!/usr/bin/python3
"""Reads LDIF address books with python-ldap's LDIF parser and checks the
entries a test expects.

Usage: check_address_books.py EXPECTED

EXPECTED is a JSON object {"address_books": [{"path": P, "persons":
[{"dn": D, "cn": C, "mail": M}, ...], "groups": [{"dn": D, "members":
[D, ...] or null}, ...]}]}: each person must be a record with that dn, cn
and mail and the object class person; each group a record of the object
class groupOfNames, with exactly those members when they are given.
Besides, every dn must be a valid distinguished name, every member must
name the dn of a record of the same file, no group may list a member twice
and no attribute may have an empty value (a directory server refuses both). Every text holds one code point
per byte (Latin-1); a dn is those bytes read as UTF-8.

Exit status: 0 when everything matches, 1 with the differences printed, 2
when python-ldap is not installed.
"""

import json
import sys

try:
    import ldif
    import ldap.dn
except ImportError:
    print("python-ldap is not installed")
    sys.exit(2)


def as_bytes(text):
    return text.encode("latin-1")


def as_dn(text):
    return as_bytes(text).decode("utf-8")


def normalised(dn):
    return ldap.dn.dn2str(ldap.dn.str2dn(dn))


def find(records, dn):
    return [entry for record_dn, entry in records if record_dn == dn]


def check_book(book):
    where = book["path"]
    with open(as_bytes(where), "rb") as f:
        parser = ldif.LDIFRecordList(f)
        try:
            parser.parse()
        except ValueError as error:
            return ["%s: the LDIF parser refused the file: %s" % (where, error)]
    records = parser.all_records
    problems = []
    known = set()
    for dn, _ in records:
        try:
            known.add(normalised(dn))
        except Exception as error:  # ldap.DECODING_ERROR and the like
            problems.append("%s: %r is no valid dn (%s)" % (where, dn, error))
    for person in book["persons"]:
        entries = find(records, as_dn(person["dn"]))
        wanted = {"cn": as_bytes(person["cn"]), "mail": as_bytes(person["mail"])}
        if not any(all(value in entry.get(name, []) for name, value in wanted.items())
                   and b"person" in entry.get("objectclass", []) for entry in entries):
            problems.append("%s: no person record %r with cn %r and mail %r"
                            % (where, person["dn"], person["cn"], person["mail"]))
    for group in book["groups"]:
        entries = find(records, as_dn(group["dn"]))
        if not any(b"groupOfNames" in entry.get("objectclass", []) for entry in entries):
            problems.append("%s: no group record %r" % (where, group["dn"]))
        elif group.get("members") is not None:
            wanted = [as_bytes(member) for member in group["members"]]
            if entries[0].get("member", []) != wanted:
                problems.append("%s: group %r has members %r, expected %r"
                                % (where, group["dn"], entries[0].get("member", []), wanted))
    for dn, entry in records:
        members = entry.get("member", [])
        if len(set(members)) != len(members):
            problems.append("%s: %r lists a member twice: %r" % (where, dn, members))
        for name, values in entry.items():
            if any(value == b"" for value in values):
                problems.append("%s: %r has an empty %s" % (where, dn, name))
        for member in members:
            try:
                resolved = normalised(member.decode("utf-8")) in known
            except Exception:
                resolved = False
            if not resolved:
                problems.append("%s: %r has a member that names no record: %r"
                                % (where, dn, member))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    with open(sys.argv[1], encoding="utf-8") as f:
        expectation = json.load(f)
    problems = []
    for book in expectation["address_books"]:
        problems += check_book(book)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
