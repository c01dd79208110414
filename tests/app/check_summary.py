#!/usr/bin/python3
"""Reads the JSON summary of an unattended run and compares it with the disk.

Usage: check_summary.py SUMMARY ROOT BEFORE

SUMMARY is the program's --json output, ROOT the host directory of the
drive, BEFORE a file listing the files below ROOT before the run (one
relative path a line). The files the run created must be exactly the
mailbox targets, attachment copies, address books and the prefs.js backup
the summary names (a folder's empty companion file beside its ".sbd"
directory aside); each mailbox must hold as many messages, and each address
book as many entries (when python-ldap is there to read them), as the
summary says, and in the modern form at least as many messages as it says
got a status, a priority and a label carry those fields; a dry run must
have created nothing. Exit status: 0 when everything
matches, 1 with the differences printed.
"""

import json
import mailbox
import os
import sys

try:
    import ldif
except ImportError:
    ldif = None


def files_below(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def is_companion(root, relative):
    return os.path.isdir(os.path.join(root, relative + ".sbd"))


def ldif_records(path):
    with open(path, "rb") as f:
        parser = ldif.LDIFRecordList(f)
        parser.parse()
    return len(parser.all_records)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 1
    with open(sys.argv[1], encoding="utf-8") as f:
        summary = json.load(f)
    root = os.path.realpath(sys.argv[2])
    with open(sys.argv[3], encoding="utf-8", errors="surrogateescape") as f:
        before = set(line.rstrip("\n") for line in f if line.strip())
    created = set(path for path in files_below(root) - before if not is_companion(root, path))

    def relative(host_path):
        return os.path.relpath(os.path.realpath(host_path), root)

    problems = []
    named = set()
    for box in summary["mailboxes"]:
        if box["action"] in ("skipped", "not_written"):
            continue
        named.add(relative(box["target_host"]))
        if summary["dry_run"]:
            continue
        messages = list(mailbox.mbox(box["target_host"], create=False))
        if len(messages) != box["messages"]:
            problems.append("%s holds %d messages, the summary says %d"
                            % (box["target"], len(messages), box["messages"]))
        # The modern form: no more messages got a mark than have its field.
        for key, fields in (("with_status", ("Status",)), ("with_priority", ("X-Priority",)),
                            ("with_label", ("X-Keywords", "Keywords"))):
            if key not in box:
                continue
            for field in fields:
                holding = sum(1 for message in messages if field in message)
                if holding < box[key]:
                    problems.append("%s: %d messages have %s, the summary says %s %d"
                                    % (box["target"], holding, field, key, box[key]))
    for copy in summary["attachment_copies"]:
        if copy["action"] != "skipped":
            named.add(relative(copy["target_host"]))
    for book in summary["address_books"]:
        if book["action"] in ("skipped", "not_written"):
            continue
        named.add(relative(book["target_host"]))
        if summary["dry_run"] or ldif is None:
            continue
        count = ldif_records(book["target_host"])
        if count != book["entries"]:
            problems.append("%s holds %d entries, the summary says %d"
                            % (book["target"], count, book["entries"]))
    if summary["settings"] is not None:
        named.add(relative(summary["settings"]["backup_host"]))
        named.discard(relative(summary["settings"]["prefs_host"]))
    if summary["dry_run"]:
        if created:
            problems.append("a dry run created %s" % sorted(created))
    else:
        for path in sorted(created - named):
            problems.append("created but not in the summary: %s" % path)
        for path in sorted(named - created):
            problems.append("in the summary but not created: %s" % path)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
