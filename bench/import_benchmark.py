#!/usr/bin/env python3
"""Mailbox-import benchmark.

Builds a realistic Eudora directory in a scratch drive C: (mailboxes with
their tables of contents, an attachment folder, eudora.ini and a Quillpost
profile), then times the unattended import against cp -r of the same
Eudora files and against a durable copy, and records the import's peak
memory (max RSS), for each layout asked for: a few large mailboxes of a
given total size, and many small ones where the cost per mailbox dominates
("tree": 5000 mailboxes of 20 KB in 50 folders; "flat": 4000 of 20 KB in
one folder), and an archive whose bytes are mostly attachments ("attach":
20 mailboxes of 2 MB, 60 % of the messages with detached attachments). The
figures of two sizes show whether peak memory grows with the mailboxes'
size.

    python3 bench/import_benchmark.py                  # 100 MB and 1000 MB
    python3 bench/import_benchmark.py --sizes 50 --repeat 1 --small tree,flat,attach
    python3 bench/import_benchmark.py --sizes 100 --modern   # also with --modern
    sudo python3 bench/import_benchmark.py --sizes 100 --cold  # from an empty page cache
    python3 bench/import_benchmark.py --program build-bench/postrider-import \
        --baseline /tmp/old-build/postrider-import

Besides the copies, the floors of the import's time, each with no
conversion at all, with the attachments read: "16 KB two-pass dd" (the old
design: each mailbox through 16 KB buffers into a temporary copy, the copy
into the target, the copy deleted), "1 MB one-pass copy" (each mailbox read
and its target written in 1 MB blocks) and "copy + line scan" (the same,
with a memchr scan for line ends over every byte). The floor program is compiled
with cc into the scratch directory. --baseline times a second build on the
same data.

The machine may be busy with other work, so the commands alternate: each
round runs cp -r, the durable copy (cp -r, then sync -f on the copy: what
the import promises), the floors and the imports once each, and each
command's time is compared with the copies' of its own round. The figures
are the medians over the rounds (--repeat) and, for the ratios, their
range. Every command runs once untimed before the rounds, each import then
checked. Before each timed run the file systems are synced, so that the
write-back of an earlier run is not charged to the next one, and the sources
are read again, so that each run finds them in the page cache (with --cold,
as root: the page cache is dropped instead). The outputs of many files are
moved aside, not deleted, until the layout is done (the file system would
charge their deletion to the next run).

The exit status is 0 when every import succeeded and gave the expected
number of messages, 1 otherwise (timings never fail the run).
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
TIME = "/usr/bin/time"  # GNU time (Debian package "time")
MB = 1000 * 1000

TOC_HEADER_SIZE = 104
TOC_ENTRY_SIZE = 218
TOC_ATTACHMENT_FLAG = 0x80

# Share of the mailbox bytes per mailbox file, relative to the Eudora directory.
MAILBOXES = [
    ("In.mbx", 0.45),
    ("Out.mbx", 0.15),
    ("Work.fol/Projects.mbx", 0.25),
    ("Work.fol/Archive.fol/1997.mbx", 0.15),
]
EMPTY_MAILBOXES = ["Trash.mbx"]  # empty, with a header-only table
SMALL_MAILBOX = 20 * 1000
# Many small mailboxes, in folders the catalogue finds by file pattern.
SMALL_LAYOUTS = {
    "tree": [("Box%02d.fol/M%03d.mbx" % (f, m), SMALL_MAILBOX)
             for f in range(50) for m in range(100)],
    "flat": [("Many.fol/M%04d.mbx" % m, SMALL_MAILBOX) for m in range(4000)],
    # An archive whose bytes are mostly attachments.
    "attach": [("Attach.fol/A%02d.mbx" % m, 2 * MB) for m in range(20)],
}

DELETED_SHARE = 0.03        # messages left in the file but not in the table
ATTACHMENT_SHARE = 0.06     # messages whose attachments Eudora detached
LAYOUT_ATTACHMENT_SHARES = {"attach": 0.6}  # where a layout has more of them
MISSING_ATTACHMENT_SHARE = 0.1  # of those lines, files no longer on disk
NOT_MULTIPART_SHARE = 0.15  # of the attachment messages, header is not multipart
LONG_LINE_SHARE = 0.02      # messages with a paragraph on one long line
HUGE_LINE_SHARE = 0.003     # messages with a line longer than the read buffer
FROM_LINE_SHARE = 0.08      # messages with body lines that start with "From "
SMALLEST_MESSAGE = 2 * 1024
LARGEST_MESSAGE = 100 * 1024

WORDS = (
    "the of and to in is that for it as with was on be at by this had not are but from "
    "or have an they which one you were her all she there would their we him been has "
    "when who will more no if out so said what up its about into than them can only "
    "other new some could time these two may then do first any my now such like our over "
    "man me even most made after also did many before must through back years where much "
    "your way well down should because each just those people how too little state good "
    "very make world still own see men work long get here between both life being under "
    "never day same another know while last might us great old year off come since against "
    "budget meeting report quarter figures project schedule draft review deadline client "
    "server network printer invoice contract proposal agenda minutes attached revised "
    "Friday Monday tomorrow afternoon morning office conference shipment estimate"
).split()
NAMES = [
    ("Bob Sender", "bob", "example.org"), ("Carol Colleague", "carol", "example.org"),
    ("Dave Miller", "dmiller", "mail.example.com"), ("Erin Walsh", "ewalsh", "example.net"),
    ("Frank Ortega", "fortega", "corp.example.com"), ("Grace Lee", "glee", "example.edu"),
    ("Henry Adams", "hadams", "lists.example.org"), ("Irene Kowalski", "irene", "example.net"),
]
OWNER = ("Ann Example", "ann", "example.net")
WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ATTACHMENT_KINDS = [
    (".doc", 0.3), (".xls", 0.15), (".pdf", 0.15), (".gif", 0.1), (".jpg", 0.1),
    (".zip", 0.1), (".txt", 0.05), ("", 0.05),
]
FROM_BODY_LINES = [
    "From what I hear, the meeting moved to Thursday.",
    "From the top: we need the figures by Friday.",
    "from the look of it the server is down again",
    "From: the finance group (see below)",
    "From now on please send the drafts to Carol.",
]


@dataclass
class MailboxStats:
    messages: int = 0
    listed: int = 0
    detached: int = 0  # attachment lines whose file exists
    bytes: int = 0


@dataclass
class TreeStats:
    mailbox_bytes: int = 0
    attachment_bytes: int = 0
    attachment_files: int = 0
    messages: int = 0
    listed: int = 0
    mailboxes: dict = field(default_factory=dict)


class MessageFactory:
    """Makes one Eudora message at a time, as CR LF bytes."""

    def __init__(self, rng, attach_dir, attach_dos_dir):
        self.rng = rng
        self.attach_dir = attach_dir
        self.attach_dos_dir = attach_dos_dir
        self.attachment_bytes = 0
        self.attachment_files = 0
        self.counter = 0
        self.largest = LARGEST_MESSAGE
        self.clock = time.mktime((1996, 3, 1, 8, 0, 0, 0, 0, -1))
        self.lines = self._line_pool(4000)
        self.attachment_share = ATTACHMENT_SHARE

    def _line_pool(self, count):
        rng = self.rng
        pool = []
        for _ in range(count):
            width = rng.randint(30, 76)
            words = []
            length = 0
            while length < width:
                word = rng.choice(WORDS)
                words.append(word)
                length += len(word) + 1
            line = " ".join(words)
            if rng.random() < 0.15:
                line = "> " + line
            pool.append(line.encode("ascii"))
        return pool

    def _date(self):
        self.clock += self.rng.randint(60, 9000)
        return time.localtime(self.clock)

    def message(self):
        """Returns (bytes, has_attachment_lines, existing_attachments)."""
        rng = self.rng
        self.counter += 1
        target = int(SMALLEST_MESSAGE * (self.largest / SMALLEST_MESSAGE) ** rng.random())
        when = self._date()
        attachments = []
        if rng.random() < self.attachment_share:
            attachments = [self._attachment() for _ in range(rng.choice([1, 1, 1, 2, 3]))]
        multipart = bool(attachments) and rng.random() >= NOT_MULTIPART_SHARE
        lines = self._separator(when) + self._header(when, multipart)
        lines.append(b"")
        body_size = target - sum(len(line) + 2 for line in lines)
        lines += self._body(max(body_size, 200))
        for dos_path, exists in attachments:
            lines.append(b"Attachment Converted: " + dos_path)
        text = b"\r\n".join(lines) + b"\r\n"
        existing = sum(1 for _, exists in attachments if exists)
        return text, bool(attachments), existing

    def _separator(self, when):
        # Eudora's own separator: unknown sender, two-digit day.
        stamp = "%s %s %02d %02d:%02d:%02d %d" % (
            WEEKDAYS[when.tm_wday], MONTHS[when.tm_mon - 1], when.tm_mday,
            when.tm_hour, when.tm_min, when.tm_sec, when.tm_year)
        return [("From ???@??? " + stamp).encode("ascii")]

    def _header(self, when, multipart):
        rng = self.rng
        name, user, host = rng.choice(NAMES)
        rfc_date = "%s, %d %s %d %02d:%02d:%02d -0500" % (
            WEEKDAYS[when.tm_wday], when.tm_mday, MONTHS[when.tm_mon - 1], when.tm_year,
            when.tm_hour, when.tm_min, when.tm_sec)
        queue_id = "%s%05d" % ("".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3)),
                               self.counter % 100000)
        header = []
        for hop in range(rng.randint(2, 5)):
            relay = "relay%d.%s" % (hop, host)
            header += [
                "Received: from %s (%s [192.0.2.%d])" % (relay, relay, rng.randint(1, 254)),
                "\tby pop.%s (8.8.5/8.8.5) with ESMTP id %s" % (OWNER[2], queue_id),
                "\tfor <%s@%s>; %s (EST)" % (OWNER[1], OWNER[2], rfc_date),
            ]
        header += [
            "Message-Id: <3.0.5.32.%d.%08x@%s>" % (self.counter, rng.getrandbits(32), host),
            "X-Sender: %s@%s" % (user, host),
            "X-Mailer: Windows Mailer Version 3.0.5 (32)",
            "Date: " + rfc_date,
            "To: %s@%s" % (OWNER[1], OWNER[2]),
            "From: %s <%s@%s>" % (name, user, host),
        ]
        if rng.random() < 0.3:
            copies = ["%s <%s@%s>" % other for other in rng.sample(NAMES, 4)]
            header.append("Cc: " + ",".join(copies[:2]) + ",")
            header.append("        " + ",".join(copies[2:]))
        subject = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 14)))
        if len(subject) > 50:
            cut = subject.index(" ", 30)
            header += ["Subject: Re: " + subject[:cut], "  " + subject[cut + 1:]]
        else:
            header.append("Subject: " + subject)
        header.append("Mime-Version: 1.0")
        if multipart:
            header += ["Content-Type: multipart/mixed;",
                       '\tboundary="=====================_%d==_"' % (880000000 + self.counter)]
        else:
            header.append('Content-Type: text/plain; charset="us-ascii"')
        return [line.encode("ascii") for line in header]

    def _body(self, size):
        rng = self.rng
        pool = self.lines
        body = []
        total = 0
        long_line = rng.random() < LONG_LINE_SHARE
        huge_line = rng.random() < HUGE_LINE_SHARE
        from_lines = rng.random() < FROM_LINE_SHARE
        while total < size:
            roll = rng.random()
            if roll < 0.08:
                line = b""
            elif from_lines and roll < 0.1:
                line = rng.choice(FROM_BODY_LINES).encode("ascii")
            elif long_line and roll < 0.11:
                line = b" ".join(rng.choice(pool) for _ in range(rng.randint(20, 120)))
                long_line = False
            elif huge_line and roll < 0.12:
                line = b" ".join(rng.choice(pool) for _ in range(rng.randint(300, 600)))
                huge_line = False
            else:
                line = rng.choice(pool)
            body.append(line)
            total += len(line) + 2
        body += [b"", b"-- ", b"Sent from the office", b""]
        return body

    def _attachment(self):
        rng = self.rng
        extensions = [kind for kind, _ in ATTACHMENT_KINDS]
        weights = [weight for _, weight in ATTACHMENT_KINDS]
        extension = rng.choices(extensions, weights)[0]
        name = "att%05d%s" % (self.attachment_files + 1, extension)
        dos_path = (self.attach_dos_dir + "\\" + name).encode("ascii")
        if rng.random() < MISSING_ATTACHMENT_SHARE:
            return dos_path, False
        size = int(4096 * (120 * 1024 / 4096) ** rng.random())
        (self.attach_dir / name).write_bytes(rng.randbytes(size))
        self.attachment_files += 1
        self.attachment_bytes += size
        return dos_path, True


def write_mailbox(factory, path, size, rng):
    """Writes one mailbox file of about size bytes and its table of contents."""
    stats = MailboxStats()
    entries = []
    offset = 0
    with open(path, "wb") as mailbox:
        while offset < size:
            text, has_attachments, existing = factory.message()
            mailbox.write(text)
            stats.messages += 1
            if rng.random() >= DELETED_SHARE:
                flags = TOC_ATTACHMENT_FLAG if has_attachments else 0
                entries.append((offset, len(text), flags))
                stats.listed += 1
                stats.detached += existing
            offset += len(text)
    stats.bytes = offset
    if not entries:
        stats.listed = stats.messages  # a table without entries: the whole file is converted
    write_toc(path.with_suffix(".toc"), entries)
    return stats


def write_toc(path, entries):
    with open(path, "wb") as table:
        table.write(bytes(TOC_HEADER_SIZE))
        for offset, length, flags in entries:
            entry = bytearray(TOC_ENTRY_SIZE)
            struct.pack_into("<II", entry, 0, offset, length)
            entry[15] = flags
            table.write(entry)


def make_drive(drive, mailboxes, seed, attachment_share=ATTACHMENT_SHARE):
    """Lays out drive C: with the Eudora directory (the mailboxes, given as
    relative path and size), WINDOWS and a profile."""
    rng = random.Random(seed)
    eudora = drive / "EUDORA"
    attach = eudora / "attach"
    attach.mkdir(parents=True)
    (eudora / "Work.fol" / "Archive.fol").mkdir(parents=True)
    factory = MessageFactory(rng, attach, "C:\\EUDORA\\attach")
    factory.largest = min(LARGEST_MESSAGE, max(size for _, size in mailboxes) // 2)
    factory.attachment_share = attachment_share
    tree = TreeStats()
    for relative, size in mailboxes:
        (eudora / relative).parent.mkdir(parents=True, exist_ok=True)
        stats = write_mailbox(factory, eudora / relative, size, rng)
        tree.mailboxes[relative] = stats
        tree.mailbox_bytes += stats.bytes
        tree.messages += stats.messages
        tree.listed += stats.listed
    for relative in EMPTY_MAILBOXES:
        (eudora / relative).write_bytes(b"")
        write_toc((eudora / relative).with_suffix(".toc"), [])
        tree.mailboxes[relative] = MailboxStats()
    tree.attachment_bytes = factory.attachment_bytes
    tree.attachment_files = factory.attachment_files
    # The folders of many small mailboxes have no index: the catalogue finds
    # them by file pattern.
    if any(relative == MAILBOXES[0][0] for relative, _ in mailboxes):
        write_indexes(eudora)
    write_text(eudora / "eudora.ini", "\r\n".join([
        "[Settings]", "POPAccount=ann@pop.example.net", "RealName=Ann Example",
        "ReturnAddress=ann@example.net", "SMTPServer=smtp.example.net", "LeaveMailOnServer=1",
        "AutoReceiveAttachmentsDirectory=C:\\EUDORA\\attach", "[Mappings]",
        "both=txt,TEXT,ttxt,text,plain", "both=gif,GIFf,ogle,image,gif",
        "both=jpg,JPEG,ogle,image,jpeg", "both=pdf,PDF ,CARO,application,pdf",
        "both=doc,WDBN,MSWD,application,msword", "both=xls,XLS4,XCEL,application,vnd.ms-excel",
        "both=zip,ZIP ,ZIP ,application,zip", ""]))
    write_text(drive / "WINDOWS" / "lmvd.ini",
               "[Users]\r\nbench=C:\\Quillpost\\Users\\bench\r\n"
               "[Users Additional Info]\r\nCurrentUser=bench\r\n")
    profile = drive / "Quillpost" / "Users" / "bench"
    (profile / "Mail").mkdir(parents=True)
    write_text(profile / "prefs.js", "\r\n".join([
        "// Quillpost user preferences",
        'user_pref("mail.directory", "C:\\\\Quillpost\\\\Users\\\\bench\\\\Mail");',
        'user_pref("mail.server_type", 1);', ""]))
    return tree


def write_indexes(eudora):
    write_text(eudora / "descmap.pce", "In,In.mbx,S,Y\r\nOut,Out.mbx,S,N\r\n"
               "Trash,Trash.mbx,S,N\r\nWork,Work.fol,F,N\r\n")
    write_text(eudora / "Work.fol" / "descmap.pce",
               "Projects,Projects.mbx,M,N\r\nArchive,Archive.fol,F,N\r\n")
    write_text(eudora / "Work.fol" / "Archive.fol" / "descmap.pce", "1997,1997.mbx,M,N\r\n")


def write_text(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text.encode("ascii"))


@dataclass
class Run:
    seconds: float
    max_rss_kib: int
    user: float
    system: float
    status: int


def run_measured(command, env=None, stderr_path=None):
    """Runs a command to its end: wall time here, CPU times and max RSS from
    GNU time. (The rusage of a child forked from this process would count
    this process's own resident pages as the child's peak.)"""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as figures:
        stderr = open(stderr_path, "wb") if stderr_path else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            status = subprocess.call([TIME, "-q", "-f", "%U %S %M", "-o", figures.name] + command,
                                     env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=stderr)
            seconds = time.perf_counter() - start
        finally:
            if stderr_path:
                stderr.close()
        user, system, max_rss = figures.read().split()[-3:]
    return Run(seconds, int(max_rss), float(user), float(system), status)


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2


def median_run(runs):
    return Run(median([r.seconds for r in runs]), max(r.max_rss_kib for r in runs),
               median([r.user for r in runs]), median([r.system for r in runs]),
               max(r.status for r in runs))


@dataclass
class Ratio:
    median: float
    low: float
    high: float

    def __str__(self):
        return "%5.2f (%.2f-%.2f)" % (self.median, self.low, self.high)


def round_ratios(rounds, label, reference):
    """The median and range of label's time over reference's, round by round:
    two commands of one round ran seconds apart, under the same load."""
    ratios = [r[label].seconds / r[reference].seconds if r[reference].seconds > 0 else float("inf")
              for r in rounds]
    return Ratio(median(ratios), min(ratios), max(ratios))


def count_separators(path):
    """Messages in a converted mailbox: lines that begin with "From "."""
    count = 0
    tail = b"\n"
    with open(path, "rb") as mailbox:
        while True:
            chunk = mailbox.read(1 << 20)
            if not chunk:
                break
            data = tail + chunk
            count += data.count(b"\nFrom ")
            tail = data[-5:]
    return count


def output_size(folder):
    return sum(p.stat().st_size for p in folder.rglob("*") if p.is_file())


FLOOR_PROGRAM = r"""
/* floor copy|scan OUT ATTACH-LIST MAILBOX...: each mailbox read and written
   to OUT/<n> in 1 MB blocks (scan: every byte searched for line ends with
   memchr on the way); every file named in ATTACH-LIST read. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { BLOCK = 1 << 20 };
static char buffer[BLOCK];
static unsigned long lines;

static int pass(const char *from, const char *to, int scan) {
    int in = open(from, O_RDONLY), out = to ? open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    if (in < 0 || (to && out < 0))
        return 1;
    ssize_t got;
    while ((got = read(in, buffer, BLOCK)) > 0) {
        if (scan) {
            const char *at = buffer, *end = buffer + got;
            while ((at = memchr(at, '\n', end - at)) != NULL) {
                ++lines;
                ++at;
            }
        }
        if (out >= 0 && write(out, buffer, got) != got)
            return 1;
    }
    close(in);
    if (out >= 0)
        close(out);
    return got < 0;
}

int main(int argc, char **argv) {
    if (argc < 4)
        return 2;
    int scan = strcmp(argv[1], "scan") == 0, failed = 0;
    char target[4096], name[4096];
    for (int i = 4; i < argc; ++i) {
        snprintf(target, sizeof target, "%s/%d", argv[2], i);
        failed |= pass(argv[i], target, scan);
    }
    FILE *list = fopen(argv[3], "r");
    while (list && fgets(name, sizeof name, list)) {
        name[strcspn(name, "\n")] = 0;
        failed |= pass(name, NULL, 0);
    }
    if (list)
        fclose(list);
    return failed || lines == (unsigned long)-1;
}
"""

FLOOR_SCRIPT = r"""
set -e
out=$1; attach=$2; shift 2
for mailbox in "$@"; do
    dd if="$mailbox" of="$out/copy.tmp" bs=16K status=none
    dd if="$out/copy.tmp" of="$out/$(basename "$mailbox")" bs=16K status=none
    rm "$out/copy.tmp"
done
cat "$attach"/* >/dev/null
"""


class Bench:
    """The timed commands of one scratch drive."""

    def __init__(self, drive, tree, floor_program, cold):
        self.floor_program = floor_program
        self.drive = drive
        self.tree = tree
        self.cold = cold
        self.eudora = drive / "EUDORA"
        self.profile = drive / "Quillpost" / "Users" / "bench"
        self.mail = self.profile / "Mail"
        self.copy = drive / "COPY"
        self.floor = drive / "FLOOR"
        self.env = dict(os.environ, PRIMPORT_DRIVES="C=%s" % drive, PRIMPORT_WINDIR="C:\\WINDOWS")
        self.log = drive / "import-stderr.txt"
        self.spent = drive / "SPENT"
        self.spent_count = 0
        self.sources = sorted(p for p in self.eudora.rglob("*") if p.is_file())
        self.sources += [drive / "WINDOWS" / "lmvd.ini", self.profile / "prefs.js"]

    def settle(self):
        """Brings every timed run to the same start: the write-back of the
        runs before it done, and the sources read again (the other work on
        the machine may have pushed them out of the page cache), or with
        --cold dropped from it."""
        os.sync()
        if self.cold:
            Path("/proc/sys/vm/drop_caches").write_text("3\n")
            return
        block = bytearray(1 << 20)
        for path in self.sources:
            with open(path, "rb", buffering=0) as source:
                while source.readinto(block):
                    pass

    def measured(self, command, **options):
        self.settle()
        return run_measured(command, **options)

    def discard(self, path, missing_ok=False):
        """Removes an output of a run. With many files it is only moved
        aside until the layout is done: ext4 without a journal passes over
        inodes freed in the last minutes when it creates a file, so the
        deletion of 5000 files would slow down the next timed run, whichever
        program it times."""
        if missing_ok and not path.exists():
            return
        if len(self.tree.mailboxes) + self.tree.attachment_files < 100:
            shutil.rmtree(path)
            return
        self.spent.mkdir(exist_ok=True)
        self.spent_count += 1
        path.rename(self.spent / ("%d-%s" % (self.spent_count, path.name)))

    def remove_spent(self):
        shutil.rmtree(self.spent, ignore_errors=True)

    def clear_import(self):
        for name in ("Eudora", "Eudora.sbd"):
            target = self.mail / name
            if target.is_dir():
                self.discard(target)
            elif target.exists():
                target.unlink()

    def copy_once(self):
        self.discard(self.copy, missing_ok=True)
        run = self.measured(["cp", "-r", str(self.eudora), str(self.copy)])
        self.discard(self.copy)
        return run

    # What the import promises: the copy on disk when it ends.
    def durable_copy_once(self):
        self.discard(self.copy, missing_ok=True)
        run = self.measured(["sh", "-c", 'cp -r "$1" "$2" && sync -f "$2"', "durable",
                             str(self.eudora), str(self.copy)])
        self.discard(self.copy)
        return run

    # The reads and writes the import's old design needed, without any
    # conversion: each mailbox through 16 KB buffers into a temporary copy,
    # the copy into the target, the copy deleted; the attachments read.
    def floor_once(self):
        self.discard(self.floor, missing_ok=True)
        self.floor.mkdir()
        mailboxes = [str(self.eudora / name) for name in self.tree.mailboxes]
        run = self.measured(["sh", "-c", FLOOR_SCRIPT, "floor", str(self.floor),
                             str(self.eudora / "attach")] + mailboxes)
        self.discard(self.floor)
        return run

    # The one-pass floors: each mailbox read once and its target written in
    # 1 MB blocks, with or without a line-end scan; the attachments read.
    def one_pass_once(self, mode):
        self.discard(self.floor, missing_ok=True)
        self.floor.mkdir()
        attachments = self.drive / "attachments.txt"
        attachments.write_text("".join("%s\n" % p for p in sorted((self.eudora / "attach").glob("*"))))
        mailboxes = [str(self.eudora / name) for name in self.tree.mailboxes]
        run = self.measured([str(self.floor_program), mode, str(self.floor), str(attachments)] +
                            mailboxes)
        self.discard(self.floor)
        return run

    def import_once(self, program, options=()):
        """One import, its output left for a check; a run that had to wait
        (it wrote to standard error, say while a suite process ran) is run
        again, up to three times."""
        command = [str(program)] + list(options) + ["-c", "-eSrc", "C:\\EUDORA", "-fldr", "Eudora"]
        for attempt in range(3):
            self.clear_import()
            run = self.measured(command, env=self.env, stderr_path=self.log)
            said = self.log.read_text(errors="replace").strip()
            if run.status != 0 or not said:
                return run
            print("   (import run again: it said %r)" % said.splitlines()[0])
        return run

    def check_import(self, run):
        """Problems of the import just run, as a list of lines."""
        if run.status != 0:
            return ["exit status %d: %s" % (run.status, self.log.read_text(errors="replace"))]
        problems = []
        root = self.mail / "Eudora.sbd"
        for relative, stats in self.tree.mailboxes.items():
            target = root / relative.replace(".fol/", ".sbd/")[: -len(".mbx")]
            if not target.is_file():
                problems.append("no output for %s" % relative)
                continue
            found = count_separators(target)
            if found != stats.listed:
                problems.append("%s: %d messages, %d expected" % (relative, found, stats.listed))
        leftovers = list(self.eudora.rglob("*.mbz"))
        if leftovers:
            problems.append("temporary copies left: %s" % leftovers)
        return problems

    def references(self):
        """[(label, one run)] of the commands the imports are measured
        against: cp -r first, the durable copy second, then the floors."""
        commands = [("cp -r", self.copy_once), ("durable copy", self.durable_copy_once)]
        # A dd per file: with many small mailboxes only the processes would count.
        if len(self.tree.mailboxes) < 100:
            commands.append(("16 KB two-pass dd", self.floor_once))
        commands += [("1 MB one-pass copy", lambda: self.one_pass_once("copy")),
                     ("copy + line scan", lambda: self.one_pass_once("scan"))]
        return commands

    def first_import(self, program, options):
        """(output bytes, problems) of an untimed, checked import."""
        problems = self.check_import(self.import_once(program, options))
        produced = 0 if problems else output_size(self.mail / "Eudora.sbd")
        self.clear_import()
        return produced, problems

    def round(self, commands):
        """{label: run}: each command once, one after the other."""
        runs = {label: once() for label, once in commands}
        self.clear_import()
        return runs


def describe(layout, tree, produced):
    print("\n== %s" % layout)
    print("   source: %.1f MB in %d mailboxes (%d messages, %d in the tables), "
          "%.1f MB in %d attachment files" % (
              tree.mailbox_bytes / MB, len(tree.mailboxes), tree.messages, tree.listed,
              tree.attachment_bytes / MB, tree.attachment_files))
    print("   output: %.1f MB" % (produced / MB))


def print_rows(rows):
    """rows: [(label, median run, ratio to cp -r, ratio to the durable copy)]."""
    print("   %-20s %8s %8s %8s %12s  %-18s %s" % (
        "", "wall s", "user s", "sys s", "max RSS KiB", "x cp -r (range)", "x durable (range)"))
    for label, run, to_copy, to_durable in rows:
        print("   %-20s %8.3f %8.3f %8.3f %12d  %-18s %s" % (
            label, run.seconds, run.user, run.system, run.max_rss_kib, to_copy, to_durable))


def read_layouts(parser, arguments):
    """Turns --sizes and --small into lists, checked with --repeat."""
    try:
        arguments.sizes = [int(size) for size in arguments.sizes.split(",") if size.strip()]
    except ValueError:
        parser.error("--sizes takes whole numbers of MB, such as 100,1000")
    arguments.sizes = [size for size in arguments.sizes if size != 0]
    arguments.small = [name.strip() for name in arguments.small.split(",") if name.strip()]
    if any(name not in SMALL_LAYOUTS for name in arguments.small):
        parser.error("--small takes tree, flat and attach")
    if any(size < 0 for size in arguments.sizes) or arguments.repeat <= 0:
        parser.error("--sizes and --repeat must be positive")
    if not arguments.sizes and not arguments.small:
        parser.error("nothing to measure")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="100,1000",
                        help="mailbox sizes in MB, comma-separated (default 100,1000; 0: none)")
    parser.add_argument("--small", default="",
                        help="other layouts, comma-separated: tree (5000 mailboxes of 20 KB "
                        "in 50 folders), flat (4000 of 20 KB in one folder), attach (20 of "
                        "2 MB, 60 %% of the messages with detached attachments)")
    parser.add_argument("--repeat", type=int, default=5,
                        help="timed rounds per layout, each running every command once "
                        "(default 5)")
    parser.add_argument("--program", type=Path, default=REPO / "build" / "postrider-import",
                        help="the import program (default build/postrider-import)")
    parser.add_argument("--baseline", type=Path, default=None,
                        help="a second import program timed on the same data, to compare")
    parser.add_argument("--modern", action="store_true",
                        help="also time the import with --modern (the mailboxes for today's "
                        "mail readers)")
    parser.add_argument("--verify", action="store_true",
                        help="also time the import with --verify, and say what the proof adds")
    parser.add_argument("--cold", action="store_true",
                        help="drop the page cache before each run instead of reading the "
                        "sources again (needs root)")
    parser.add_argument("--workdir", type=Path, default=None,
                        help="where the scratch drives go (default: a new temporary directory)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch drives")
    parser.add_argument("--seed", type=int, default=1998, help="seed of the generated data")
    arguments = parser.parse_args()
    read_layouts(parser, arguments)
    if arguments.cold and os.geteuid() != 0:
        parser.error("--cold drops the page cache, which needs root")
    return arguments


def programs_of(arguments):
    """[(label, resolved path, options)], or None after saying what is missing."""
    programs = [("import", arguments.program.resolve(), ())]
    if arguments.modern:
        programs.append(("import --modern", arguments.program.resolve(), ("--modern",)))
    if arguments.verify:
        programs.append(("import --verify", arguments.program.resolve(), ("--verify",)))
    if arguments.baseline:
        programs.append(("baseline import", arguments.baseline.resolve(), ()))
    for _, program, _ in programs:
        if not os.access(program, os.X_OK):
            print("no program at %s; build it first (cmake -S . -B build && cmake --build build "
                  "--target postrider-import) or name it with --program" % program,
                  file=sys.stderr)
            return None
    if not os.access(TIME, os.X_OK):
        print("GNU time is missing (%s); install it: apt-get install time" % TIME,
              file=sys.stderr)
        return None
    return programs


def compile_floor(workdir):
    source = workdir / "floor.c"
    source.write_text(FLOOR_PROGRAM)
    program = workdir / "floor"
    subprocess.check_call(["cc", "-O2", "-o", str(program), str(source)])
    return program


@dataclass
class Summary:
    rows: list = field(default_factory=list)    # (layout, label, run, x cp -r, x durable)
    proofs: list = field(default_factory=list)  # (layout, the proof's time over the import's)


def run_layout(layout, arguments, programs, workdir, summary, floor_program):
    """Generates and measures one layout ("100 MB" or a small one); False
    when an import failed."""
    drive = workdir / ("drive-" + layout.replace(" ", ""))
    started = time.perf_counter()
    if layout in SMALL_LAYOUTS:
        tree = make_drive(drive, SMALL_LAYOUTS[layout], arguments.seed,
                          LAYOUT_ATTACHMENT_SHARES.get(layout, ATTACHMENT_SHARE))
    else:
        size = int(layout.split()[0]) * MB
        tree = make_drive(drive, [(r, int(size * share)) for r, share in MAILBOXES],
                          arguments.seed)
    print("\n(generated %s in %.1f s)" % (layout, time.perf_counter() - started))
    bench = Bench(drive, tree, floor_program, arguments.cold)
    commands = bench.references()
    for _, once in commands:  # warms the page cache and the binaries; untimed
        once()
    failures = {}
    produced = 0
    for label, program, options in programs:
        produced_here, problems = bench.first_import(program, options)
        if problems:
            failures[label] = problems
            continue
        produced = produced_here
        commands.append((label, lambda program=program, options=options:
                         bench.import_once(program, options)))
    rounds = [bench.round(commands) for _ in range(arguments.repeat)]
    for label, _ in commands:
        statuses = [r[label].status for r in rounds if r[label].status != 0]
        if statuses:
            failures[label] = ["exit status %d in a timed run" % s for s in statuses]
    bench.remove_spent()
    for label, program, _ in programs:
        if label in failures:
            print("\n== %s: %s (%s) FAILED" % (layout, label, program))
            for problem in failures[label]:
                print("   " + problem)
    describe(layout, tree, produced)
    rows = [(label, median_run([r[label] for r in rounds]),
             round_ratios(rounds, label, "cp -r"), round_ratios(rounds, label, "durable copy"))
            for label, _ in commands]
    print_rows(rows)
    imports = {label for label, _, _ in programs} - failures.keys()
    summary.rows += [(layout,) + row for row in rows if row[0] in imports]
    if {"import", "import --verify"} <= imports:
        summary.proofs.append((layout, round_ratios(rounds, "import --verify", "import")))
    if not arguments.keep:
        shutil.rmtree(drive)
    return not failures


def print_summary(summary, arguments):
    state = "page cache dropped" if arguments.cold else "sources read again"
    print("\n== summary (%d alternating rounds, %s before each run; medians, and the range of "
          "the per-round ratios)" % (arguments.repeat, state))
    print("   %-8s %-16s %9s %12s  %-18s %s" % (
        "layout", "program", "import s", "max RSS KiB", "x cp -r (range)", "x durable (range)"))
    for layout, label, run, to_copy, to_durable in summary.rows:
        print("   %-8s %-16s %9.3f %12d  %-18s %s" % (
            layout, label, run.seconds, run.max_rss_kib, to_copy, to_durable))
    # The proof's own time, as a share of the import's (the goal: at most 1x).
    for layout, ratio in summary.proofs:
        print("   %-8s the proof adds %.2fx the import's own time (range %+.2f to %+.2f)" % (
            layout, ratio.median - 1, ratio.low - 1, ratio.high - 1))


def main():
    arguments = parse_arguments()
    programs = programs_of(arguments)
    if programs is None:
        return 2
    workdir = Path(tempfile.mkdtemp(prefix="postrider-bench-", dir=arguments.workdir))
    for label, program, _ in programs:
        print("%s: %s" % (label, program))
    print("scratch: %s" % workdir)
    failed = False
    summary = Summary()
    layouts = ["%d MB" % size for size in arguments.sizes] + arguments.small
    try:
        floor_program = compile_floor(workdir)
        for layout in layouts:
            if not run_layout(layout, arguments, programs, workdir, summary, floor_program):
                failed = True
    finally:
        if not arguments.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    if summary.rows:
        print_summary(summary, arguments)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
