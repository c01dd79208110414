#!/usr/bin/env python3
"""Wizard benchmark: the wizard's mailbox import against the unattended run.

Builds the layouts of bench/import_benchmark.py (the same generator: a few
large mailboxes of a given total size, and with --small the many small
mailboxes or the attachment archive, there with an empty In and Out beside
them), with a Quillpost installation the wizard's disk search accepts, then
times in alternating rounds the unattended import (postrider-import --jobs N
-c -eSrc C:\\EUDORA -fldr Eudora: every mailbox into the folder Eudora) and
the wizard's import of the same mailboxes, driven offscreen by
build/wizard-benchmark (the disk search and the directories as found, every
mailbox checked, the folder Eudora, N mailboxes at once as well; it times
from Next on the directories page, which checks the choices and reads the
mailbox catalogue, until the address-books page is up, Next on the
mailboxes page pressed at once).

    python3 bench/wizard_benchmark.py                   # 100 MB and 1000 MB, 5 rounds
    python3 bench/wizard_benchmark.py --sizes 0 --small tree,attach --repeat 3

The unattended run is timed as a whole process (its start-up included), the
wizard's import from inside the driver (its start-up, the disk search and
the welcome page left out). Each round runs both once, the first of them
taking turns from round to round; each time is compared with the other of
its own round, and the figures are the medians over the rounds, the ratio
wizard / unattended with its range. Before each run the file systems are
synced and the sources read again (import_benchmark.Bench.settle). Both
outputs are checked (one message per table entry, no temporary copy left)
and must hold the same files of the same sizes.

The exit status is 0 when every import succeeded and the outputs agree, 1
otherwise (timings never fail the run).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import import_benchmark as bench  # noqa: E402

REPO = bench.REPO
IMPORT_SECONDS = "import seconds: "
# Stand-ins for the suite's program and libraries, as the disk search wants
# them: the version fixture (version 4.2) as lumivard.exe.
SUITE_PROGRAM = REPO / "tests" / "data" / "version" / "pe32-version.dll"
SUITE_LIBRARIES = ["core16.dll", "mail16.dll", "net32.dll", "lvldap.dll"]
FOUND_BY_SEARCH = ["In.mbx", "Out.mbx"]
MAX_JOBS = 16  # the program's most for --jobs


def install_suite(drive):
    program = drive / "Quillpost" / "Program"
    program.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(SUITE_PROGRAM, program / "lumivard.exe")
    for library in SUITE_LIBRARIES:
        (program / library).write_bytes(b"")


def make_layout(layout, drive, seed):
    if layout in bench.SMALL_LAYOUTS:
        tree = bench.make_drive(drive, bench.SMALL_LAYOUTS[layout], seed,
                                bench.LAYOUT_ATTACHMENT_SHARES.get(layout, bench.ATTACHMENT_SHARE))
        # The disk search knows an Eudora directory by its in.mbx beside
        # out.mbx: empty ones, for both runs alike.
        for relative in FOUND_BY_SEARCH:
            (drive / "EUDORA" / relative).write_bytes(b"")
            bench.write_toc((drive / "EUDORA" / relative).with_suffix(".toc"), [])
            tree.mailboxes[relative] = bench.MailboxStats()
    else:
        size = int(layout.split()[0]) * bench.MB
        tree = bench.make_drive(drive, [(r, int(size * share)) for r, share in bench.MAILBOXES],
                                seed)
    install_suite(drive)
    return tree


def output_listing(folder):
    """{relative path: size} of the files below folder."""
    return {str(p.relative_to(folder)): p.stat().st_size for p in folder.rglob("*") if p.is_file()}


class WizardBench(bench.Bench):
    def wizard_once(self, driver, jobs):
        """The wizard's import time in seconds, or None after a failure
        (standard error in self.log)."""
        self.clear_import()
        self.settle()
        env = dict(self.env, QT_QPA_PLATFORM="offscreen")
        with open(self.log, "wb") as said:
            done = subprocess.run([str(driver), "--jobs", str(jobs)], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=said)
        lines = [line for line in done.stdout.decode(errors="replace").splitlines()
                 if line.startswith(IMPORT_SECONDS)]
        if done.returncode != 0 or not lines:
            return None
        return float(lines[-1][len(IMPORT_SECONDS):])

    def checked(self, status):
        """Problems of the import just run, and the listing of its output."""
        problems = self.check_import(bench.Run(0, 0, 0, 0, status))
        root = self.mail / "Eudora.sbd"
        return problems, output_listing(root) if root.is_dir() else {}


def run_layout(layout, arguments, workdir):
    """(median unattended s, median wizard s, ratio) of one layout, or None
    when an import failed or the outputs differ."""
    drive = workdir / ("drive-" + layout.replace(" ", ""))
    started = time.perf_counter()
    tree = make_layout(layout, drive, arguments.seed)
    print("\n(generated %s in %.1f s)" % (layout, time.perf_counter() - started))
    runs = WizardBench(drive, tree, None, False)
    program = arguments.program.resolve()

    # Untimed and checked: both leave the same files.
    status = runs.import_once(program, ("--jobs", str(arguments.jobs))).status
    unattended_problems, unattended_files = runs.checked(status)
    wizard_seconds = runs.wizard_once(arguments.driver.resolve(), arguments.jobs)
    wizard_problems, wizard_files = runs.checked(0 if wizard_seconds is not None else 1)
    problems = ["unattended: " + p for p in unattended_problems]
    problems += ["wizard: " + p for p in wizard_problems]
    if not problems and unattended_files != wizard_files:
        problems.append("the wizard's files are not the unattended run's (%d against %d)" %
                        (len(wizard_files), len(unattended_files)))
    if problems:
        print("\n== %s FAILED" % layout)
        for problem in problems:
            print("   " + problem)
        return None

    unattended, wizard = [], []
    for round_number in range(arguments.repeat):
        order = ["unattended", "wizard"]
        if round_number % 2:
            order.reverse()
        for which in order:
            if which == "unattended":
                run = runs.import_once(program, ("--jobs", str(arguments.jobs)))
                unattended.append(run.seconds if run.status == 0 else None)
            else:
                wizard.append(runs.wizard_once(arguments.driver.resolve(), arguments.jobs))
        runs.clear_import()
    runs.remove_spent()
    if not arguments.keep:
        shutil.rmtree(drive)
    if None in unattended or None in wizard:
        print("\n== %s FAILED in a timed round" % layout)
        return None
    ratios = [w / u for w, u in zip(wizard, unattended)]
    ratio = bench.Ratio(bench.median(ratios), min(ratios), max(ratios))
    print("\n== %s: %.1f MB in %d mailboxes" % (layout, tree.mailbox_bytes / bench.MB,
                                                len(tree.mailboxes)))
    print("   round   unattended s   wizard s   wizard / unattended")
    for number, (u, w) in enumerate(zip(unattended, wizard), 1):
        print("   %5d   %12.3f   %8.3f   %8.2f" % (number, u, w, w / u))
    return bench.median(unattended), bench.median(wizard), ratio


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="100,1000",
                        help="mailbox sizes in MB, comma-separated (default 100,1000; 0: none)")
    parser.add_argument("--small", default="",
                        help="other layouts of import_benchmark.py, comma-separated: tree, flat, "
                        "attach")
    parser.add_argument("--repeat", type=int, default=5,
                        help="timed rounds per layout, each running both imports (default 5)")
    parser.add_argument("--program", type=Path, default=REPO / "build" / "postrider-import",
                        help="the import program (default build/postrider-import)")
    parser.add_argument("--driver", type=Path, default=REPO / "build" / "wizard-benchmark",
                        help="the wizard's driver (default build/wizard-benchmark)")
    parser.add_argument("--jobs", type=int, default=min(len(os.sched_getaffinity(0)), MAX_JOBS),
                        help="mailboxes converted at once, in both runs (default: as the "
                        "program's, one per usable processor, at most %d)" % MAX_JOBS)
    parser.add_argument("--workdir", type=Path, default=None,
                        help="where the scratch drives go (default: a new temporary directory)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch drives")
    parser.add_argument("--seed", type=int, default=1998, help="seed of the generated data")
    arguments = parser.parse_args()
    bench.read_layouts(parser, arguments)
    if not 1 <= arguments.jobs <= MAX_JOBS:
        parser.error("--jobs takes a whole number from 1 to %d" % MAX_JOBS)
    return arguments


def main():
    arguments = parse_arguments()
    for path, target in ((arguments.program, "postrider-import"),
                         (arguments.driver, "wizard-benchmark")):
        if not os.access(path, os.X_OK):
            print("no program at %s; build it first (cmake -S . -B build && cmake --build build "
                  "--target %s)" % (path, target), file=sys.stderr)
            return 2
    if not os.access(bench.TIME, os.X_OK):
        print("GNU time is missing (%s); install it: apt-get install time" % bench.TIME,
              file=sys.stderr)
        return 2
    workdir = Path(tempfile.mkdtemp(prefix="postrider-wizard-bench-", dir=arguments.workdir))
    print("scratch: %s" % workdir)
    layouts = ["%d MB" % size for size in arguments.sizes] + arguments.small
    results = []
    failed = False
    try:
        for layout in layouts:
            result = run_layout(layout, arguments, workdir)
            if result is None:
                failed = True
            else:
                results.append((layout,) + result)
    finally:
        if not arguments.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    if results:
        print("\n== summary (%d alternating rounds; medians, and the range of the per-round "
              "ratios)" % arguments.repeat)
        print("   %-8s %13s %9s  %s" % ("layout", "unattended s", "wizard s",
                                         "wizard / unattended (range)"))
        for layout, unattended, wizard, ratio in results:
            print("   %-8s %13.3f %9.3f  %s" % (layout, unattended, wizard, ratio))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
