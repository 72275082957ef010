#!/usr/bin/env python3
"""Copy and paste of nodes with the longest texts a map holds, in the real program: a map of 20 nodes whose root's
title has --title characters, its note --note and the second node's title --title (build/bench/write_generated_map
texts), of each kind of text (words, letters with no blank at all, lines, ideographs), opened from the command line.

The root (selected on opening) is copied and pasted (Ctrl+C, Ctrl+V) and the map saved at once (Ctrl+S): the main
thread's processor seconds from Ctrl+V until the save is on disk (the paste and the save, in that order, on the one
thread), the nodes the saved map holds, then the seconds Ctrl+Q takes to end the program. Then the same map is opened
again for the edits after a paste: undo, redo, Duplicate (Ctrl+Shift+D), undo, and a new child (Tab, its title,
Return), each timed by the main thread's processor seconds until it rests.

  bench/long_text_paste.py /tmp/before/velquine build/app/velquine --busy 16

--busy N runs N busy loops beside it (twice the cores is a busy machine). Without a display it runs itself on a
private X server (tests/support/xvfb_run.sh) with Openbox. Needs xdotool.
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
from realwindow import XVFB_RUN, main_thread_seconds, settle_main_thread, wait_for, xdotool  # noqa: E402


def nodes_in(path):
    folder = tempfile.mkdtemp(prefix="long-text-paste-db-")
    database = os.path.join(folder, "database.sqlite")
    with open(database, "wb") as f:
        f.write(zipfile.ZipFile(path).read("database.sqlite"))
    count = sqlite3.connect(database).execute("SELECT count(*) FROM nodes").fetchone()[0]
    shutil.rmtree(folder)
    return count


class Opened:
    """The program with the map opened in a home folder of its own, its window found."""

    def __init__(self, binary, source, timeout):
        self.home = tempfile.mkdtemp(prefix="long-text-paste-")
        self.path = os.path.join(self.home, "map.velquine")
        shutil.copy(source, self.path)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"), XDG_RUNTIME_DIR=self.home)
        self.log = open(os.path.join(self.home, "out.log"), "w")
        self.process = subprocess.Popen([binary, self.path], stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.pid = self.process.pid
        self.timeout = timeout
        found = []

        def shown():
            window = xdotool("search", "--onlyvisible", "--pid", str(self.pid), "--name", "map")
            if window:
                found.append(window.split()[0])
            return bool(window) or self.process.poll() is not None

        self.window = found[0] if wait_for(shown, timeout) and found else None
        if self.window:
            xdotool("windowactivate", "--sync", self.window)
            # Shown: the open is over once a save of an edit (a child, undone) is on disk.
            self.saved_after("Tab", "Escape", "ctrl+z", "ctrl+s")
            settle_main_thread(self.pid, timeout)

    def saved_after(self, *keys):
        """Main-thread seconds from the keys (the last of them Ctrl+S) until the save is on disk, or nan."""
        before = os.stat(self.path).st_mtime_ns
        start = main_thread_seconds(self.pid)
        xdotool("key", *keys)
        if not wait_for(lambda: os.stat(self.path).st_mtime_ns != before, self.timeout):
            return float("nan")
        return main_thread_seconds(self.pid) - start

    def step(self, *keys):
        start = main_thread_seconds(self.pid)
        xdotool("key", "--delay", "50", *keys)
        settle_main_thread(self.pid, self.timeout)
        return main_thread_seconds(self.pid) - start

    def quit(self):
        """Seconds Ctrl+Q takes to end the program, or nan."""
        start = time.monotonic()
        xdotool("key", "ctrl+q")
        ended = wait_for(lambda: self.process.poll() is not None, self.timeout)
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.log.close()
        return time.monotonic() - start if ended else float("nan")


def run_case(binary, source, timeout):
    result = {}
    opened = Opened(binary, source, timeout)
    if not opened.window:
        opened.quit()
        return {"window": "none"}
    before = nodes_in(opened.path)
    opened.step("ctrl+c")
    result["paste+save cpu"] = opened.saved_after("ctrl+v", "ctrl+s")
    result["nodes"] = "%d->%d" % (before, nodes_in(opened.path))
    result["quit s"] = opened.quit()

    opened = Opened(binary, source, timeout)
    if opened.window:
        opened.step("ctrl+c")
        result["paste cpu"] = opened.step("ctrl+v")
        for name, keys in (("undo", ["ctrl+z"]), ("redo", ["ctrl+shift+z"]), ("duplicate", ["ctrl+shift+d"]),
                           ("undo ", ["ctrl+z"]), ("child", ["Tab", "c", "h", "i", "l", "d", "Return"])):
            result[name + " cpu"] = opened.step(*keys)
    opened.quit()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--title", type=int, default=20_000)
    parser.add_argument("--note", type=int, default=150_000)
    parser.add_argument("--kinds", nargs="+", default=["words", "letters", "lines", "ideographs"])
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--writer", default=os.path.join(HERE, "..", "build", "bench", "write_generated_map"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execv(XVFB_RUN, [XVFB_RUN, sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    # Keys reach the focused window only where a window manager gives it the focus.
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    time.sleep(1)
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(args.busy)]
    folder = tempfile.mkdtemp(prefix="long-text-paste-maps-")
    try:
        for kind in args.kinds:
            source = os.path.join(folder, kind + ".velquine")
            subprocess.run([args.writer, "texts", kind, "20", str(args.title), str(args.note), str(args.title), source],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for program in args.programs:
                result = run_case(program, source, args.timeout)
                print("%-32s %-10s %s" % (program[-32:], kind,
                                          "  ".join("%s %s" % (k, ("%.2f" % v) if isinstance(v, float) else v)
                                                    for k, v in result.items())), flush=True)
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
        if manager:
            manager.terminate()


if __name__ == "__main__":
    main()
