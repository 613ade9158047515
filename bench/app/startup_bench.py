#!/usr/bin/python3
"""Start-up of the program next to a bare Qt window, alternating, under one Xvfb: the time from
launch until the window shows its first painted pixels, and the peak memory (maximum resident set)
until it is closed. Prints medians and ratios.

    startup_bench.py PROGRAM BARE_WINDOW [RUNS]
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
    program, bare = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    server, name = start_xvfb()
    try:
        connection = display.Display(name)
        root = connection.screen().root
        results = {program: [], bare: []}
        for _ in range(runs):
            for path in (program, bare):
                results[path].append(measure(path, name, connection, root))
    finally:
        server.terminate()
    median = {path: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r))
              for path, r in results.items()}
    for path in (program, bare):
        seconds, kib = median[path]
        print(f"{os.path.basename(path):>14}: first paint {seconds * 1000:7.1f} ms, "
              f"peak memory {kib / 1024:6.1f} MiB (medians of {runs})")
    print(f"{'ratio':>14}: first paint {median[program][0] / median[bare][0]:.2f}x, "
          f"peak memory {median[program][1] / median[bare][1]:.2f}x")


if __name__ == "__main__":
    main()
