#!/usr/bin/python3
"""Reads the program's output with readers no one here wrote and compares
what they find with what a test expects: converted mailboxes with Python's
own mbox and email parsers, LDIF address books with python-ldap's LDIF
parser.

Usage: check_output.py EXPECTED

EXPECTED is a JSON object with either key or both:

"mailboxes": [{"path": P, "messages": [M, ...]}] where each M is
{"from_line": F, "from": A, "subject": S, "attachments": [{"filename": N,
"path": Q}, ...]}: the separator after "From ", the From and Subject
headers (line breaks of folded headers removed), and in order the
attachment parts, whose decoded bytes must equal the file at Q.

"address_books": [{"path": P, "persons": [{"dn": D, "cn": C, "mail": M},
...], "groups": [{"dn": D, "members": [D, ...] or null}, ...]}]: each
person must be a record with that dn, cn and mail and the object class
person; each group a record of the object class groupOfNames, with exactly
those members when they are given. Besides, every dn must be a valid
distinguished name, every member must name the dn of a record of the same
file, no group may list a member twice and no attribute may have an empty
value (a directory server refuses both). A dn is its bytes read as UTF-8.

Every text holds one code point per byte (Latin-1), so any bytes can be
given.

Exit status: 0 when everything matches, 1 with the differences printed, 2
when a module the check needs is missing.
"""

import json
import sys

# Each check needs its readers; a check without them cannot run (status 2).
try:
    import mailbox
    import email  # noqa: F401  (mailbox parses through it)
    MAILBOX_READERS_MISSING = None
except ImportError as missing:
    MAILBOX_READERS_MISSING = "a Python module is missing: %s" % missing
try:
    import ldif
    import ldap.dn
    LDIF_READERS_MISSING = None
except ImportError:
    LDIF_READERS_MISSING = "python-ldap is not installed"


def as_bytes(text):
    return text.encode("latin-1")


def header_bytes(message, name):
    value = message[name]
    if value is None:
        return None
    return str(value).encode("ascii", "surrogateescape").replace(b"\r", b"").replace(b"\n", b"")


def attachment_parts(message):
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        name = part.get_filename()
        if name is None:
            continue
        parts.append((name.encode("ascii", "surrogateescape"), part.get_payload(decode=True)))
    return parts


def check_message(where, message, expected):
    problems = []
    from_line = message.get_from().rstrip("\r\n").encode("ascii", "surrogateescape")
    if from_line != as_bytes(expected["from_line"]):
        problems.append("%s: From line %r, expected %r" % (where, from_line, expected["from_line"]))
    for name, key in (("From", "from"), ("Subject", "subject")):
        got = header_bytes(message, name)
        if got != as_bytes(expected[key]):
            problems.append("%s: %s %r, expected %r" % (where, name, got, expected[key]))
    wanted = []
    for attachment in expected["attachments"]:
        with open(as_bytes(attachment["path"]), "rb") as f:
            wanted.append((as_bytes(attachment["filename"]), f.read()))
    found = attachment_parts(message)
    if [name for name, _ in found] != [name for name, _ in wanted]:
        problems.append("%s: attachments %r, expected %r"
                        % (where, [n for n, _ in found], [n for n, _ in wanted]))
    else:
        for (name, got), (_, want) in zip(found, wanted):
            if got != want:
                problems.append("%s: attachment %r decodes to %d bytes that differ from its "
                                "file's %d" % (where, name, len(got or b""), len(want)))
    return problems


def check_mailbox(box):
    path = as_bytes(box["path"])
    messages = list(mailbox.mbox(path, create=False))
    expected = box["messages"]
    problems = []
    if len(messages) != len(expected):
        problems.append("%s: %d messages, expected %d"
                        % (box["path"], len(messages), len(expected)))
    for index, (message, want) in enumerate(zip(messages, expected)):
        problems += check_message("%s message %d" % (box["path"], index + 1), message, want)
    return problems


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


# The key of each kind of output, what its readers lack, and its check.
CHECKS = (("mailboxes", MAILBOX_READERS_MISSING, check_mailbox),
          ("address_books", LDIF_READERS_MISSING, check_book))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    with open(sys.argv[1], encoding="utf-8") as f:
        expectation = json.load(f)
    problems = []
    for key, missing, check in CHECKS:
        if key not in expectation:
            continue
        if missing is not None:
            print(missing)
            return 2
        for item in expectation[key]:
            problems += check(item)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
