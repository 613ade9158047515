#!/usr/bin/python3
"""Starts the real program under Xvfb and uses its window as a desktop would: finds it, reads its
place and size, and closes it through the window manager's protocol."""
import os
import subprocess
import sys
import time
import unittest

from Xlib import X, Xatom, display, protocol

PROGRAM = os.environ["QUORVANE"]
TITLE = "Quorvane程序"
PLACE_AND_SIZE = (338, 83, 508, 536)


class Desktop:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            self.name = ":" + announced.readline().strip()
        self.display = display.Display(self.name)
        self.root = self.display.screen().root
        self.atom = self.display.intern_atom

    def close(self):
        self.display.close()
        self.server.terminate()
        self.server.wait()

    def start(self, *arguments):
        environment = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb")
        return subprocess.Popen([PROGRAM, *arguments], env=environment, stdin=subprocess.DEVNULL)

    def windows_titled(self, title):
        found = []
        pending = [self.root]
        while pending:
            window = pending.pop()
            pending.extend(window.query_tree().children)
            name = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
            if (name is not None and name.value.decode() == title
                    and window.get_attributes().map_state == X.IsViewable):
                found.append(window)
        return found

    def wait_for_windows(self, count, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            windows = self.windows_titled(TITLE)
            if len(windows) >= count:
                return windows
            time.sleep(0.1)
        raise AssertionError(f"{count} window(s) titled {TITLE} did not appear")

    def place_and_size(self, window):
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def pid_of(self, window):
        return window.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL).value[0]

    def close_window(self, window):
        protocols = self.atom("WM_PROTOCOLS")
        message = protocol.event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.display.flush()


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def run_and_close(self, *arguments):
        program = self.desktop.start(*arguments)
        self.addCleanup(program.kill)
        [window] = self.desktop.wait_for_windows(1)
        self.assertEqual(self.desktop.place_and_size(window), PLACE_AND_SIZE)
        self.desktop.close_window(window)
        self.assertEqual(program.wait(timeout=20), 0)

    def test_window_opens_at_its_place_and_closing_it_ends_with_status_0(self):
        self.run_and_close()

    def test_arguments_change_nothing(self):
        self.run_and_close("-geometry", "200x100+0+0", "-style", "windows", "-reverse",
                           "--unknown", "file.sql")

    def test_two_copies_run_side_by_side(self):
        programs = [self.desktop.start(), self.desktop.start()]
        for program in programs:
            self.addCleanup(program.kill)
        windows = self.desktop.wait_for_windows(2)
        self.assertEqual({self.desktop.pid_of(w) for w in windows}, {p.pid for p in programs})
        for window in windows:
            self.desktop.close_window(window)
        self.assertEqual([p.wait(timeout=20) for p in programs], [0, 0])


if __name__ == "__main__":
    unittest.main()
