#!/usr/bin/python3
"""Start-up of the program next to yardstick windows, taking turns under one Xvfb: the time from
launch until the window shows its first painted pixels, and the peak memory (maximum resident set)
until it is closed. Prints medians, and the program's ratio to each yardstick.

    startup_bench.py PROGRAM YARDSTICK... [--runs N]
"""
import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display, protocol

POLL_SECONDS = 0.001


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-br", "-nolisten",
         "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        return server, ":" + announced.readline().strip()


def painted_window(connection, root):
    """The first viewable top-level window whose top-left pixel is no longer the black root."""
    for window in root.query_tree().children:
        if window.get_attributes().map_state != X.IsViewable:
            continue
        pixel = window.get_image(2, 2, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        if pixel[:3] != b"\0\0\0":
            return window
    return None


def measure(path, name, connection, root):
    environment = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb")
    started = time.perf_counter()
    program = subprocess.Popen([path], env=environment, stderr=subprocess.DEVNULL)
    while (window := painted_window(connection, root)) is None:
        time.sleep(POLL_SECONDS)
    elapsed = time.perf_counter() - started
    atom = connection.intern_atom
    window.send_event(protocol.event.ClientMessage(
        window=window, client_type=atom("WM_PROTOCOLS"),
        data=(32, [atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])))
    connection.flush()
    _, status, usage = os.wait4(program.pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    return elapsed, usage.ru_maxrss  # KiB


def main():
    arguments = sys.argv[1:]
    runs = 15
    if "--runs" in arguments:
        at = arguments.index("--runs")
        runs = int(arguments[at + 1])
        del arguments[at:at + 2]
    program, yardsticks = arguments[0], arguments[1:]
    server, name = start_xvfb()
    try:
        connection = display.Display(name)
        root = connection.screen().root
        results = {path: [] for path in arguments}
        for _ in range(runs):
            for path in arguments:
                results[path].append(measure(path, name, connection, root))
    finally:
        server.terminate()
    median = {path: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r))
              for path, r in results.items()}
    for path in arguments:
        seconds, kib = median[path]
        print(f"{os.path.basename(path):>12}: first paint {seconds * 1000:6.1f} ms, "
              f"peak memory {kib / 1024:5.1f} MiB (medians of {runs})")
    for path in yardsticks:
        print(f"{os.path.basename(program)} / {os.path.basename(path)}: first paint "
              f"{median[program][0] / median[path][0]:.2f}x, peak memory "
              f"{median[program][1] / median[path][1]:.2f}x")


if __name__ == "__main__":
    main()
