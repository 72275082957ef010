#!/usr/bin/env python3
"""What saves that cannot work cost while they are tried again, in the real program.

A map of --nodes nodes in a folder of its own (a small tmpfs mount, so it can turn read-only), opened, its root
renamed and saved; then the folder turns read-only, the root is renamed again, and for --minutes the program's
automatic saves fail and are tried again by themselves. Then the folder turns writable again and the program is
timed until it has saved by itself. For each program it reports

  - written MB: the bytes the program wrote (/proc/PID/io write_bytes: its data folder, its cache, its recovery
    copies) over the time the saves failed: the first failed save and the recovery copy of the edit, then the
    retries (FAILED_SAVE_TRACE=1 prints the sum each second, which tells them apart),
  - CPU s: the processor time it used meanwhile,
  - saved after s: from the folder turning writable until the map's file holds the edit (the window's title
    no longer marked as edited);
  - with --quit, in place of that: quit s, from Ctrl+Q (the folder still read-only) until the program has ended
    or asks what to do with the changes it could not save.

  sudo bench/failed_save_cost.py /tmp/before/velquine build/app/velquine --nodes 50000

Needs root (mount), Xvfb and xdotool; without a display it runs itself on a private X server.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
sys.path.insert(0, HERE)
from long_work import Program, XVFB_RUN, rename_root  # noqa: E402
from realwindow import cpu_seconds, xdotool  # noqa: E402


def written_bytes(pid):
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("write_bytes:"):
                return int(line.split()[1])
    return 0


def edited(program):
    return xdotool("getwindowname", program.window).endswith("*")


def wait_saved(program, timeout):
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if not edited(program):
            return time.monotonic() - start
        time.sleep(0.2)
    return None


def retitle_root(program, title):
    """A second change of the root's title (rename_root's title is the same each time)."""
    for _ in range(5):
        program.keys("Home")
        program.settle(0.3)
        program.type(title)
        program.settle(0.3)
        program.keys("Return")
        program.settle(0.3)
        if edited(program):
            return
    raise RuntimeError("the root could not be renamed again")


def wait_quit_answered(program, timeout):
    """Seconds from Ctrl+Q until the program ends or shows a window more (its question), or None."""
    start = time.monotonic()
    program.keys("ctrl+q")
    while time.monotonic() - start < timeout:
        if program.process.poll() is not None:
            return time.monotonic() - start
        shown = xdotool("search", "--onlyvisible", "--pid", str(program.pid)).split()
        if any(window != program.window for window in shown):
            return time.monotonic() - start
        time.sleep(0.05)
    return None


def measure(binary, map_path, minutes, quit):
    home = tempfile.mkdtemp(prefix="failed-save-")
    folder = os.path.join(home, "share")
    os.makedirs(folder)
    size = max(64, 8 * os.path.getsize(map_path) // (1024 * 1024))
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm" % size, "tmpfs", folder], check=True)
    program = None
    try:
        copy = os.path.join(folder, os.path.basename(map_path))
        subprocess.run(["cp", map_path, copy], check=True)
        program = Program(binary, home, [copy])
        # The window that shows first may be the open's progress window, named after the file too.
        name = "^%s$" % re.escape(os.path.basename(copy))
        program.show(name)
        while not xdotool("getwindowname", program.window):
            program.show(name)
        rename_root(program)
        if wait_saved(program, 120) is None:
            raise RuntimeError("the first edit was not saved")
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
        retitle_root(program, "Renamed again")
        before, cpu_before = written_bytes(program.pid), cpu_seconds(program.pid)
        for second in range(int(60 * minutes)):
            time.sleep(1)
            if os.environ.get("FAILED_SAVE_TRACE"):
                print("  %3d s: %.1f MB" % (second + 1, (written_bytes(program.pid) - before) / 1e6), flush=True)
        written, cpu = written_bytes(program.pid) - before, cpu_seconds(program.pid) - cpu_before
        if quit:
            return written / 1e6, cpu, wait_quit_answered(program, 180)
        subprocess.run(["mount", "-o", "remount,rw", folder], check=True)
        saved_after = wait_saved(program, 180)
        return written / 1e6, cpu, saved_after
    finally:
        if program:
            program.stop()
        subprocess.run(["umount", "-l", folder])
        subprocess.run(["rm", "-rf", home])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--nodes", type=int, default=50000)
    parser.add_argument("--minutes", type=float, default=1.0)
    parser.add_argument("--quit", action="store_true", help="time Ctrl+Q after the failing saves")
    parser.add_argument("--writer", default=os.path.join(HERE, "..", "build", "bench", "write_generated_map"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execv(XVFB_RUN, [XVFB_RUN, sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    work = tempfile.mkdtemp(prefix="failed-save-map-")
    try:
        map_path = os.path.join(work, "map-%d.radovudo" % args.nodes)
        subprocess.run([args.writer, str(args.nodes), map_path], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        print("map of %d nodes: %.1f MB" % (args.nodes, os.path.getsize(map_path) / 1e6))
        print("%-40s %12s %8s %15s" % ("program", "written MB", "CPU s", "quit s" if args.quit else "saved after s"))
        for binary in args.binaries:
            written, cpu, saved = measure(binary, map_path, args.minutes, args.quit)
            print("%-40s %12.1f %8.1f %15s" % (binary[-40:], written, cpu,
                                               "%.1f" % saved if saved is not None else "not saved"), flush=True)
    finally:
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
