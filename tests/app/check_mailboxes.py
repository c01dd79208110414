#!/usr/bin/python3
"""Reads converted mailboxes with Python's own mbox and email parsers and
compares what they find with what a test expects.

Usage: check_mailboxes.py EXPECTED

EXPECTED is a JSON object {"mailboxes": [{"path": P, "messages": [M, ...]}]}
where each M is {"from_line": F, "from": A, "subject": S, "attachments":
[{"filename": N, "path": Q}, ...]}: the separator after "From ", the From
and Subject headers (line breaks of folded headers removed), and in order
the attachment parts, whose decoded bytes must equal the file at Q. Every
text holds one code point per byte (Latin-1), so any bytes can be given.

Exit status: 0 when everything matches, 1 with the differences printed, 2
when a module is missing.
"""

import json
import sys

try:
    import mailbox
    import email  # noqa: F401  (mailbox parses through it)
except ImportError as missing:
    print("a Python module is missing: %s" % missing)
    sys.exit(2)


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


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    with open(sys.argv[1], encoding="utf-8") as f:
        expectation = json.load(f)
    problems = []
    for box in expectation["mailboxes"]:
        problems += check_mailbox(box)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
