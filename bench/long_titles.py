#!/usr/bin/env python3
"""Titles a stranger chooses, in the real program: a map whose root's title is millions of characters long, and a
one-line text file of many megabytes (opened as a map of one node with that line as its title).

  map           a map of 11 nodes whose root's title has --characters characters (build/bench/write_generated_map
                title), opened from the command line; then Tab, a typed child title and Return, Ctrl+S, Ctrl+Q
  text          a text file of one line of --megabytes MB, opened from the command line; then Ctrl+Q

For each it reports the seconds to the window and until the main thread rests, its processor seconds by then, the
most memory resident (VmHWM) by then and before the quit, the seconds Ctrl+Q took to end the program (a quit that
asks to save changes is answered "Don't Save" for the text), and for the map the main thread's processor seconds
for the new child (Tab, its title, Return) and whether the edit reached the file (its modification time).

  bench/long_titles.py /tmp/before/velquine build/app/velquine --characters 60000000 --megabytes 20

Without a display it runs itself on a private X server (tests/support/xvfb_run.sh). Needs xdotool.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
from realwindow import XVFB_RUN, main_thread_seconds, settle_main_thread, wait_for, xdotool  # noqa: E402


def status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_case(binary, path, name, edit, timeout):
    home = tempfile.mkdtemp(prefix="long-titles-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=home)
    log = open(os.path.join(home, "out.log"), "w")
    start = time.monotonic()
    process = subprocess.Popen([binary, path], stdout=log, stderr=subprocess.STDOUT, env=env)
    window = []

    def shown():
        found = xdotool("search", "--onlyvisible", "--pid", str(process.pid), "--name", name)
        if found:
            window.append(found.split()[0])
        return bool(found) or process.poll() is not None

    result = {"window": float("nan")}
    if wait_for(shown, timeout) and window:
        result["window"] = time.monotonic() - start
        # The window may show before the map is read into it: done once the program rests.
        settle_main_thread(process.pid, timeout)
        result["settled"] = time.monotonic() - start
        result["main cpu"] = main_thread_seconds(process.pid)
        result["peak MiB"] = status_kb(process.pid, "VmHWM") / 1024
        xdotool("windowactivate", "--sync", window[0])
        xdotool("windowfocus", "--sync", window[0])
        time.sleep(1)
        before = os.stat(path).st_mtime_ns
        if edit:
            edit_from = main_thread_seconds(process.pid)
            xdotool("key", "Tab")
            time.sleep(0.5)
            xdotool("type", "--delay", "20", "edited")
            xdotool("key", "Return")
            time.sleep(0.5)
            settle_main_thread(process.pid, timeout)
            result["edit cpu"] = main_thread_seconds(process.pid) - edit_from
            xdotool("key", "ctrl+s")
            result["saved"] = wait_for(lambda: os.stat(path).st_mtime_ns != before, timeout)
        settle_main_thread(process.pid, timeout)
        result["peak MiB before quit"] = status_kb(process.pid, "VmHWM") / 1024
        quit_at = time.monotonic()
        xdotool("key", "ctrl+q")
        # An imported text asks whether to save it: Don't Save (Alt+D), when it asks.
        if not wait_for(lambda: process.poll() is not None, 3):
            asked = xdotool("search", "--onlyvisible", "--pid", str(process.pid), "--name", "Velquine")
            if asked:
                xdotool("windowfocus", asked.split()[0])
                xdotool("key", "alt+d")
        ended = wait_for(lambda: process.poll() is not None, timeout)
        result["quit s"] = time.monotonic() - quit_at if ended else float("nan")
    if process.poll() is None:
        process.kill()
    process.wait()
    result["exit"] = process.returncode
    log.close()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--characters", type=int, default=60_000_000)
    parser.add_argument("--megabytes", type=int, default=20)
    parser.add_argument("--cases", nargs="+", default=["map", "text"])
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--writer", default=os.path.join(HERE, "..", "build", "bench", "write_generated_map"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execv(XVFB_RUN, [XVFB_RUN, sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    # Keys reach the focused window only where a window manager gives it the focus.
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    time.sleep(1)
    folder = tempfile.mkdtemp(prefix="long-titles-files-")
    for program in args.programs:
        for case in args.cases:
            if case == "map":
                path = os.path.join(folder, "longtitle.velquine")
                subprocess.run([args.writer, "title", str(args.characters), path], check=True)
                result = run_case(program, path, "longtitle", True, args.timeout)
            else:
                path = os.path.join(folder, "oneline.txt")
                words = b"plan budget review idea team launch "
                with open(path, "wb") as f:
                    f.write((words * (args.megabytes * 1024 * 1024 // len(words) + 1))[:args.megabytes * 1024 * 1024])
                result = run_case(program, path, "Untitled", False, args.timeout)
            print("%-40s %-4s %s" % (program[-40:], case,
                                     "  ".join("%s %s" % (k, ("%.2f" % v) if isinstance(v, float) else v)
                                               for k, v in result.items())), flush=True)
    if manager:
        manager.terminate()


if __name__ == "__main__":
    main()
