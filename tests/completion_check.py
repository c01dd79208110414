#!/usr/bin/env python3
"""The bash completion as a user meets it: an interactive bash on a terminal,
the completion sourced, a command line typed and Tab pressed; the line that
readline leaves, and what a second Tab lists, are compared with what each
case expects. The DOS paths lead to a drive made here, with blanks in names.

Usage: completion_check.py COMPLETION"""

import os
import pty
import re
import select
import sys
import tempfile
import time

MARK = "\x14"  # Ctrl+T: prints the line being edited between << and >>


def make_drive(root):
    for folder in ("Program Files/Eudora", "EUDORA", "IMPORT"):
        os.makedirs(os.path.join(root, folder))
    for name in ("IMPORT/CTL FILE.TXT", "notes.txt"):
        open(os.path.join(root, name), "w").close()


class Shell:
    def __init__(self, completion, drive):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(PRIMPORT_DRIVES="C=" + drive, INPUTRC="/dev/null", PS1="$ ")
            os.chdir(drive)
            os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
        self.read()
        self.send("source '%s'; bind 'set bell-style none'; "
                  "bind -x '\"\\C-t\": printf \"<<%%s>>\\n\" \"$READLINE_LINE\"'\n" % completion)
        self.read()

    def send(self, text):
        os.write(self.fd, text.encode())

    def read(self, until=None, seconds=5.0):
        out = b""
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.3)
            if ready:
                try:
                    out += os.read(self.fd, 4096)
                except OSError:
                    break
                if until is not None and re.search(until, out):
                    break
            elif until is None:
                break
        return out.decode(errors="replace")

    # Types line, presses Tab (twice for tabs=2) and returns the line then
    # in the editor and what was shown on the way.
    def complete(self, line, tabs=1):
        self.send(line)
        self.read()
        self.send("\t" * tabs)
        shown = self.read()
        self.send(MARK)
        out = self.read(until=rb"<<.*>>\r?\n")
        self.send("\x05\x15")  # end of line, then erase it
        self.read()
        found = re.findall(r"<<(.*)>>", out)
        return (found[-1] if found else None), shown

    def close(self):
        self.send("exit\n")
        self.read()
        os.waitpid(self.pid, 0)


# (typed, line after one Tab)
INSERTIONS = [
    ("postrider-import --dr", "postrider-import --dry-run "),
    ("postrider-import --jo", "postrider-import --jobs "),
    ("postrider-import -c -es", "postrider-import -c -eSrc "),
    ("postrider-import -c -MCOL ap", "postrider-import -c -MCOL append "),
    ("postrider-import -c -aCol S", "postrider-import -c -aCol skip "),
    # A DOS path with a blank, typed bare, in any case: escaped as one word,
    # and a directory ends in its separator with no blank after it.
    ("postrider-import -c -eSrc c:\\\\prog", "postrider-import -c -eSrc c:\\\\Program\\ Files\\\\"),
    ("postrider-import -c -eSrc C:\\\\Program\\ Files\\\\e",
     "postrider-import -c -eSrc C:\\\\Program\\ Files\\\\Eudora\\\\"),
    # Quoted, it stays one word in its quotes.
    ("postrider-import -c -eSrc 'C:\\Pro", "postrider-import -c -eSrc 'C:\\Program Files\\'"),
    ("postrider-import -c -file 'C:\\IMPORT\\ct",
     "postrider-import -c -file 'C:\\IMPORT\\CTL FILE.TXT' "),
    ("postrider-import -c -bDst \"C:\\Program Files\\E",
     "postrider-import -c -bDst \"C:\\\\Program Files\\\\Eudora\\\\\""),
    # A directory key offers directories only.
    ("postrider-import -c -aDst C:\\\\no", "postrider-import -c -aDst C:\\\\no"),
    ("postrider-import -c -bDst C:\\\\no", "postrider-import -c -bDst C:\\\\notes.txt "),
    # Host paths too.
    ("postrider-import -c -eSrc ./Pro", "postrider-import -c -eSrc ./Program\\ Files/"),
]

# After these, a second Tab lists nothing: no key is a value.
NOTHING = [
    "postrider-import -c -user ",
    "postrider-import -c -fldr ",
    "postrider-import -c -incl ",
    "postrider-import -c -EXCL ",
    "postrider-import --wait ",
    "postrider-import --jobs ",
]


def main():
    completion = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as drive:
        make_drive(drive)
        shell = Shell(completion, drive)
        try:
            for typed, expected in INSERTIONS:
                line, _ = shell.complete(typed)
                if line != expected:
                    failures.append("%r completed to %r, not %r" % (typed, line, expected))
            for typed in NOTHING:
                line, shown = shell.complete(typed, tabs=2)
                if line != typed or "-" in shown.replace(typed, ""):
                    failures.append("%r offered %r" % (typed, shown))
        finally:
            shell.close()
    for failure in failures:
        print(failure)
    print("%d passed, %d failed" % (len(INSERTIONS) + len(NOTHING) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
