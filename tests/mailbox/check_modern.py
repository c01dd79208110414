#!/usr/bin/python3
"""Reads a mailbox written in the modern form with Python's own mbox and
email parsers and compares what they find with what a test expects.

Usage: check_modern.py EXPECTED

EXPECTED is a JSON object {"path": P, "messages": [M, ...]} where each M is
{"from_line": F, "html": H, "parts": [{"filename": N, "path": Q,
"content_id": C}, ...]}: the separator after "From ", whether the message
must hold a text/html part, and in order the parts with a file name, whose
decoded bytes must equal the file at Q and whose Content-ID must be C (null:
none). No text part may keep one of Eudora's <x-...> tags. A message may
also give "flags", the flags Python's mboxMessage.get_flags() must find
(from Status: and X-Status:), and "headers", {NAME: [VALUE, ...]}: every
value of each named header, in order. Texts hold one code point per byte
(Latin-1).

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

TAGS = (b"<x-html>", b"</x-html>", b"<x-rich>", b"</x-rich>", b"<x-flowed>", b"</x-flowed>")


def check(expected):
    problems = []
    found = list(mailbox.mbox(expected["path"], create=False))
    if len(found) != len(expected["messages"]):
        return ["%d messages, expected %d" % (len(found), len(expected["messages"]))]
    for number, (message, want) in enumerate(zip(found, expected["messages"]), 1):
        where = "message %d" % number
        if message.get_from() != want["from_line"]:
            problems.append("%s: From line %r" % (where, message.get_from()))
        if "flags" in want and message.get_flags() != want["flags"]:
            problems.append("%s: flags %r, expected %r" % (where, message.get_flags(), want["flags"]))
        for name, values in want.get("headers", {}).items():
            found_values = [str(value).strip() for value in message.get_all(name, [])]
            if found_values != values:
                problems.append("%s: %s %r, expected %r" % (where, name, found_values, values))
        leaves = [part for part in message.walk() if not part.is_multipart()]
        types = [part.get_content_type() for part in leaves]
        if want["html"] and "text/html" not in types:
            problems.append("%s: no text/html part in %s" % (where, types))
        for part in leaves:
            if part.get_content_maintype() == "text":
                body = part.get_payload(decode=True) or b""
                if any(tag in body.lower() for tag in TAGS):
                    problems.append("%s: a tag is left in %s" % (where, part.get_content_type()))
        named = [part for part in leaves if part.get_filename() is not None]
        if len(named) != len(want["parts"]):
            problems.append("%s: %d named parts, expected %d" % (where, len(named), len(want["parts"])))
            continue
        for part, file in zip(named, want["parts"]):
            name = file["filename"]
            if part.get_filename() != name:
                problems.append("%s: part %r, expected %r" % (where, part.get_filename(), name))
            with open(file["path"].encode("latin-1"), "rb") as source:
                if part.get_payload(decode=True) != source.read():
                    problems.append("%s: %s does not decode to its file" % (where, name))
            cid = part.get("Content-ID")
            want_cid = None if file["content_id"] is None else "<%s>" % file["content_id"]
            if cid != want_cid:
                problems.append("%s: %s has Content-ID %r, expected %r" % (where, name, cid, want_cid))
    return problems


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        problems = check(json.load(source))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
