#!/usr/bin/env python3
"""System calls per mailbox of the unattended import.

Lays out the benchmark's drives (import_benchmark.py: "tree", 5000 mailboxes
of 20 KB in 50 folders; "flat", 4000 in one folder; "attach", 20 of 2 MB with
many detached attachments; or a size in MB), runs one import under
strace -f -c and prints the calls per mailbox, in total and by call. A
figure, not a test: it never fails on the numbers.

    python3 bench/syscall_count.py                       # tree
    python3 bench/syscall_count.py --layouts tree,attach --top 12
    python3 bench/syscall_count.py --trace /tmp/calls    # also keep strace -e trace=%file,%desc
    python3 bench/syscall_count.py --program OTHER/postrider-import

The calls of start-up (the dynamic loader, the drive map, the profile) are
counted too: a layout of many mailboxes makes them small per mailbox.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import import_benchmark as bench


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--layouts", default="tree",
                        help="comma-separated: tree, flat, attach, or a size in MB (default tree)")
    parser.add_argument("--program", type=Path, default=bench.REPO / "build" / "postrider-import")
    parser.add_argument("--top", type=int, default=20, help="calls listed by name (default 20)")
    parser.add_argument("--trace", type=Path, default=None,
                        help="also write strace -f -e trace=%%file,%%desc of each layout to "
                        "TRACE-<layout>.txt")
    parser.add_argument("--seed", type=int, default=1998)
    parser.add_argument("--workdir", type=Path, default=None)
    arguments = parser.parse_args()
    arguments.layouts = [name.strip() for name in arguments.layouts.split(",") if name.strip()]
    for name in arguments.layouts:
        if name not in bench.SMALL_LAYOUTS and not name.isdigit():
            parser.error("--layouts takes tree, flat, attach or a size in MB")
    return arguments


def make_layout(name, drive, seed):
    if name in bench.SMALL_LAYOUTS:
        return bench.make_drive(drive, bench.SMALL_LAYOUTS[name], seed,
                                bench.LAYOUT_ATTACHMENT_SHARES.get(name, bench.ATTACHMENT_SHARE))
    size = int(name) * bench.MB
    return bench.make_drive(drive, [(r, int(size * share)) for r, share in bench.MAILBOXES], seed)


def import_command(program, drive):
    env = dict(bench.os.environ, PRIMPORT_DRIVES="C=%s" % drive, PRIMPORT_WINDIR="C:\\WINDOWS")
    return [str(program), "--quiet", "--jobs", "1", "-c", "-eSrc", "C:\\EUDORA", "-fldr", "Eudora"], env


def clear_import(drive):
    mail = drive / "Quillpost" / "Users" / "bench" / "Mail"
    for name in ("Eudora", "Eudora.sbd"):
        target = mail / name
        if target.is_dir():
            shutil.rmtree(target)
        elif target.exists():
            target.unlink()


def counted_calls(program, drive):
    """{call: count} of one import, from strace -c."""
    command, env = import_command(program, drive)
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as table:
        status = subprocess.call(["strace", "-f", "-c", "-o", table.name] + command, env=env,
                                 stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        if status != 0:
            raise SystemExit("the import failed (status %d)" % status)
        return parse_table(table.read())


def parse_table(text):
    """strace -c's table: '% time seconds usecs/call calls [errors] syscall'."""
    calls = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) < 5 or not fields[0][0].isdigit() or fields[-1] == "total":
            continue
        calls[fields[-1]] = int(fields[3])
    return calls


def trace_calls(program, drive, path):
    command, env = import_command(program, drive)
    subprocess.call(["strace", "-f", "-e", "trace=%file,%desc", "-o", str(path)] + command,
                    env=env, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)


def report(name, tree, calls, top):
    mailboxes = len(tree.mailboxes)
    total = sum(calls.values())
    print("\n== %s: %d mailboxes, %d messages in the tables" % (name, mailboxes, tree.listed))
    print("   %d system calls, %.1f per mailbox" % (total, total / mailboxes))
    for call, count in sorted(calls.items(), key=lambda item: -item[1])[:top]:
        print("   %-20s %9d %8.2f" % (call, count, count / mailboxes))


def main():
    arguments = parse_arguments()
    if shutil.which("strace") is None:
        print("strace is missing; install it: apt-get install strace", file=sys.stderr)
        return 2
    program = arguments.program.resolve()
    workdir = Path(tempfile.mkdtemp(prefix="postrider-syscalls-", dir=arguments.workdir))
    try:
        for name in arguments.layouts:
            drive = workdir / ("drive-" + name)
            tree = make_layout(name, drive, arguments.seed)
            calls = counted_calls(program, drive)
            report(name, tree, calls, arguments.top)
            if arguments.trace:
                clear_import(drive)
                trace_calls(program, drive, Path("%s-%s.txt" % (arguments.trace, name)))
            shutil.rmtree(drive)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
