#!/usr/bin/python3
"""The window on the Wayland desktops Linux users run, used and read as its users see it.

Each compositor runs nested in Xvfb, whose pointer and keyboard are the session's, at each scale
laptops use. The program runs natively on Wayland, through Xwayland, and as it chooses itself; a
bare Qt window with the same box, caption and message box runs beside it, so that what fails on
both is told apart as Qt's. Every run is a row of the printed matrix; the program's rows must pass.

Usage: desktops_test.py PROGRAM BARE_WINDOW [--desktops sway,kwin,gnome]
                        [--paths chosen,chosen-alone,wayland,xcb] [--scales 1,1.25,1.5,1.75]
                        [--shots FOLDER]
"""
import argparse
import ast
import io
import json
import math
import re
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageOps

TITLE = "Quorvane程序"
BARE_TITLE = "Bare Qt window"
SIZE = (508, 536)
# Places in the window, in its own logical pixels: the boxes, the statement box's caption, the
# button that opens the refusal box and a spot in the statement box.
BOXES = {"statement": (74, 49, 409, 137), "values": (74, 205, 409, 57), "result": (74, 277, 409, 169)}
CAPTION = (18, 46, 52, 19)
GENERATE = (357, 516)
IN_STATEMENT = (200, 110)
REFUSAL_CAPTION = "提示"
# The outer screen: at 175 % it still shows 1097 × 823 logical pixels.
SCREEN = (1920, 1440)
BACKGROUND = (0x33, 0x66, 0x99)


def run_as_user():
    """What starts a command as an ordinary user: sway refuses to run as root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def wait_for(what, probe, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    raise TimeoutError(f"{what} did not come within {timeout} s")


class Xvfb:
    """The outer X server, whose screen shows the nested compositor's output."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            self.name = ":" + announced.readline().strip()

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self.name), check=True)

    def close(self):
        self.process.terminate()
        self.process.wait()


class Nested:
    """A compositor nested in Xvfb, driven through Xvfb's pointer and keyboard. `open` starts it; if
    that fails, it is ended with all it started."""

    def __init__(self, home, scale, xwayland):
        self.home = home
        self.scale = scale
        self.xvfb = Xvfb()
        self.process = None
        self.x_display = None
        try:
            self.open(xwayland)
        except BaseException:
            self.close()
            raise

    def launch(self, command, environment, log):
        """Starts the compositor as the leader of a process group, which ends with it."""
        self.log = open(os.path.join(self.home, log), "w")
        self.process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def start(self, program, platform):
        environment = dict(self.environment)
        if self.x_display:
            environment["DISPLAY"] = self.x_display
        if not platform.startswith("chosen"):
            environment["QT_QPA_PLATFORM"] = platform
        # What it prints goes to a file, which never fills as a pipe would.
        printed = tempfile.TemporaryFile(dir=self.home)
        process = subprocess.Popen([*self.user, program], env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=printed)
        process.printed = printed
        return process

    def click(self, x, y):
        self.xvfb.xdotool("mousemove", str(round(x * self.scale)), str(round(y * self.scale)),
                          "click", "1")

    def keys(self, *keys):
        self.xvfb.xdotool("key", *keys)

    def copy(self, text):
        subprocess.run([*self.user, "wl-copy", text], env=self.environment, check=True)

    def pasted(self):
        return subprocess.run([*self.user, "wl-paste", "--no-newline"], env=self.environment,
                              capture_output=True, text=True, timeout=10).stdout

    def close(self):
        if self.process:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
            self.log.close()
        self.xvfb.close()


class Sway(Nested):
    """sway, a wlroots compositor, on the X11 backend with its software renderer. It refuses to run
    as root, so as root it runs, with the programs, as nobody."""

    name = "sway"

    @staticmethod
    def scales():
        return {1, 1.25, 1.5, 1.75, 2}

    def open(self, xwayland):
        self.user = run_as_user()
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        if self.user:
            os.chown(self.runtime, 65534, 65534)
        config = os.path.join(self.home, "sway.conf")
        with open(config, "w") as file:
            file.write(f"output * bg #{bytes(BACKGROUND).hex()} solid_color\n"
                       f"output X11-1 resolution {SCREEN[0]}x{SCREEN[1]} scale {self.scale}\n"
                       f"xwayland {'enable' if xwayland else 'disable'}\n"
                       "seat * hide_cursor 100\n")
        base = dict(PATH="/usr/bin:/bin", HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                    LANG="C.UTF-8")
        self.launch([*self.user, "sway", "-c", config],
                    dict(base, DISPLAY=self.xvfb.name, WLR_BACKENDS="x11", WLR_RENDERER="pixman"),
                    "sway.log")
        socket = wait_for("sway's socket", lambda: [
            f for f in os.listdir(self.runtime) if f.startswith("sway-ipc.")])[0]
        self.environment = dict(base, WAYLAND_DISPLAY="wayland-1",
                                SWAYSOCK=os.path.join(self.runtime, socket),
                                XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway")
        wait_for("sway's outputs", lambda: self.command("-t", "get_outputs").strip() != "[]")
        if xwayland:
            # sway tells the programs it starts where its Xwayland is.
            where = os.path.join(self.home, "display")
            self.command("exec", f"echo $DISPLAY > {where}")
            self.x_display = wait_for("Xwayland's display", lambda: os.path.exists(where) and
                                      open(where).read().strip())

    def command(self, *arguments):
        return subprocess.run([*self.user, "swaymsg", *arguments], env=self.environment,
                              capture_output=True, text=True, check=True).stdout

    def windows(self):
        """The shown windows, topmost last: title, shell, place and size of the window itself and of
        its title bar in logical pixels of the output, and whether it has the focus."""
        found = []

        def walk(node):
            if node.get("pid"):
                rect, inner, deco = node["rect"], node["window_rect"], node["deco_rect"]
                found.append(dict(
                    title=node["name"], shell=node["shell"], focused=node["focused"],
                    floating=node["type"] == "floating_con",
                    window=(rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"],
                            inner["height"]),
                    title_bar=(deco["x"], deco["y"], deco["width"], deco["height"])))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(self.command("-t", "get_tree")))
        return found

    def screenshot(self):
        shot = subprocess.run([*self.user, "grim", "-"], env=self.environment,
                              capture_output=True, check=True).stdout
        return Image.open(io.BytesIO(shot)).convert("RGB")


class GnomeShell(Nested):
    """GNOME Shell, headless on a virtual monitor at the scale it is given (nested, it would draw
    logical pixels one to one whatever the scale), in a mount namespace of its own that holds a
    private system bus (its status menus ask it) and hides systemd's folders (without logind it
    takes no session lock). A small extension turns on its unsafe mode, in which it answers
    org.gnome.Shell.Eval, through which the test's pointer and keyboard, virtual devices of its
    own, click and type, and gives its screenshots to anyone."""

    name = "gnome"
    extension = "desktops-test@quorvane.invalid"
    # Before GNOME 45 an extension is a script with functions, since then a module with a class.
    script = {True: "function init() {}\nfunction enable() { global.context.unsafe_mode = true; }\n"
                    "function disable() {}\n",
              False: "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n"
                     "export default class extends Extension {\n"
                     "  enable() { global.context.unsafe_mode = true; }\n  disable() {}\n}\n"}

    @staticmethod
    def scales():
        return {1, 1.25, 1.5, 1.75, 2}

    def open(self, xwayland):
        self.user = []
        home = self.home
        self.runtime = os.path.join(home, "runtime")
        os.mkdir(self.runtime, 0o700)
        version = int(subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True)
                      .stdout.split()[-1].split(".")[0])
        folder = os.path.join(home, ".local/share/gnome-shell/extensions", self.extension)
        os.makedirs(folder)
        with open(os.path.join(folder, "metadata.json"), "w") as file:
            json.dump(dict(uuid=self.extension, name="Desktop test", description="Desktop test",
                           **{"shell-version": [str(version)]}), file)
        with open(os.path.join(folder, "extension.js"), "w") as file:
            file.write(self.script[version < 45])
        self.bus_file = os.path.join(home, "bus")
        settings = (f"gsettings set org.gnome.shell enabled-extensions \"['{self.extension}']\"; "
                    "gsettings set org.gnome.shell disable-user-extensions false; "
                    # Fractional scales are an experiment GNOME asks the user to turn on.
                    + ("gsettings set org.gnome.mutter experimental-features "
                       "\"['scale-monitor-framebuffer']\"; " if self.scale % 1 else "") +
                    f"echo $DBUS_SESSION_BUS_ADDRESS > {self.bus_file}; "
                    "exec gnome-shell --headless --wayland --wayland-display=wayland-1 "
                    f"--virtual-monitor {SCREEN[0]}x{SCREEN[1]}{'' if xwayland else ' --no-x11'}")
        inside = ("mount -t tmpfs tmpfs /run/systemd; mkdir -p /run/dbus; "
                  "mount -t tmpfs tmpfs /run/dbus; dbus-daemon --system --nofork & "
                  f"exec dbus-run-session -- sh -c '{settings.replace(chr(39), chr(39) + chr(92) + chr(39) + chr(39))}'")
        base = dict(PATH="/usr/bin:/bin", HOME=home, XDG_RUNTIME_DIR=self.runtime, LANG="C.UTF-8")
        # Inside a chroot, which `make test-debian` runs in, the root is no mount point whose
        # propagation unshare can make private; there, every mount is private already.
        private = subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0
        propagation = [] if private else ["--propagation", "unchanged"]
        self.launch(["unshare", "--mount", *propagation, "--fork", "--kill-child", "sh", "-c", inside],
                    dict(base, XDG_SESSION_TYPE="wayland"), "gnome-shell.log")
        bus = wait_for("GNOME Shell's session bus", lambda: os.path.exists(self.bus_file) and
                       open(self.bus_file).read().strip())
        self.environment = dict(base, WAYLAND_DISPLAY="wayland-1", DBUS_SESSION_BUS_ADDRESS=bus,
                                XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        # It opens in the overview once it has started: a desktop shows when that has closed.
        wait_for("GNOME Shell to start", lambda: self.evaluate("!Main.layoutManager._startingUp"),
                 timeout=60)
        wait_for("the overview to close", lambda: self.evaluate(
            "(Main.overview.hide(), !Main.overview.visible && !Main.overview.animationInProgress)"))
        self.stage = 1  # device pixels to a pixel of the stage, where windows are placed
        if self.scale != 1:
            self.set_scale()
        if xwayland:
            self.x_display = self.evaluate("GLib.getenv('DISPLAY')")
            self.environment["XAUTHORITY"] = self.evaluate("GLib.getenv('XAUTHORITY')")
            # As in every GNOME session: it tells X11 programs the scale, as Xft/DPI.
            self.xsettings = subprocess.Popen(
                ["/usr/libexec/gsd-xsettings"], env=dict(self.environment, DISPLAY=self.x_display),
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
            wait_for("the scale for X11 programs", self.x11_scale_told)
        self.evaluate("""(() => {
            const seat = imports.gi.Clutter.get_default_backend().get_default_seat();
            global.testPointer = seat.create_virtual_device(
                imports.gi.Clutter.InputDeviceType.POINTER_DEVICE);
            global.testKeyboard = seat.create_virtual_device(
                imports.gi.Clutter.InputDeviceType.KEYBOARD_DEVICE);
            return true; })()""")

    def x11_scale_told(self):
        from Xlib import Xatom, display

        os.environ["XAUTHORITY"] = self.environment["XAUTHORITY"]  # python-xlib reads it there
        x11 = display.Display(self.x_display)
        try:
            resources = x11.screen().root.get_full_property(
                x11.intern_atom("RESOURCE_MANAGER"), Xatom.STRING)
            return resources is not None and b"Xft.dpi" in resources.value
        finally:
            x11.close()

    def close(self):
        if getattr(self, "xsettings", None):
            self.xsettings.terminate()
            self.xsettings.wait()
        super().close()

    def set_scale(self):
        """Sets the monitor's scale to the one it offers nearest the asked one (1.75 is 1.7518...)."""
        def display_config(method, *arguments):
            return subprocess.run(
                ["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig",
                 "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method",
                 f"org.gnome.Mutter.DisplayConfig.{method}", *arguments],
                env=self.environment, capture_output=True, text=True, check=True).stdout

        state = display_config("GetCurrentState")
        serial = state.split()[1].rstrip(",")
        mode, offered = re.search(r"\('([^']+)', \d+, \d+, [\d.]+, [\d.]+, \[([\d., ]+)\]",
                                  state).groups()
        scale = min((float(s) for s in offered.split(",")), key=lambda s: abs(s - self.scale))
        display_config("ApplyMonitorsConfig", serial, "1",
                       f"[(0, 0, {scale}, 0, true, [('Meta-0', '{mode}', @a{{sv}} {{}})])]",
                       "@a{sv} {}")
        wait_for("the scale", lambda: self.evaluate("global.display.get_monitor_scale(0)") == scale)
        self.scale = scale
        # At a whole scale, without the experiment, GNOME Shell places windows in device pixels.
        if scale % 1 == 0:
            self.stage = scale

    def click(self, x, y):
        for step in (f"notify_absolute_motion(t, {x * self.stage}, {y * self.stage})",
                     "notify_button(t, imports.gi.Clutter.BUTTON_PRIMARY, "
                     "imports.gi.Clutter.ButtonState.PRESSED)",
                     "notify_button(t, imports.gi.Clutter.BUTTON_PRIMARY, "
                     "imports.gi.Clutter.ButtonState.RELEASED)"):
            # One event a call: events sent in one go can come before the pointer is there.
            self.evaluate(f"(t => (global.testPointer.{step}, true))(GLib.get_monotonic_time())")
            time.sleep(0.05)

    def keys(self, *keys):
        for combination in keys:
            names = ["Control_L" if key == "ctrl" else key for key in combination.split("+")]
            for state, order in (("PRESSED", names), ("RELEASED", names[::-1])):
                for name in order:
                    self.evaluate("(t => (global.testKeyboard.notify_keyval(t, "
                                  f"imports.gi.Clutter.KEY_{name}, "
                                  f"imports.gi.Clutter.KeyState.{state}), true))"
                                  "(GLib.get_monotonic_time())")
                    time.sleep(0.02)

    def evaluate(self, script):
        """What `script` gives inside GNOME Shell, or None where it cannot answer."""
        answer = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
             "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", f"JSON.stringify({script})"],
            env=self.environment, capture_output=True, text=True)
        reply = answer.stdout.strip()
        if answer.returncode != 0 or not reply.startswith("(true, "):
            return None
        # A GVariant string holding what Eval gives back as JSON: here, a JSON text.
        return json.loads(json.loads(ast.literal_eval(reply[len("(true, "):-1])))

    def windows(self):
        found = self.evaluate("""global.display.sort_windows_by_stacking(
            global.display.list_all_windows().filter(w => !w.is_override_redirect() &&
                                                       w.showing_on_its_workspace()))
            .map(w => { const f = w.get_frame_rect(), c = w.frame_rect_to_client_rect(f);
              return {title: w.get_title(), x11: w.get_client_type() == 1, focused: w.has_focus(),
                      minimizable: w.can_minimize(), maximizable: w.can_maximize(),
                      frame: [f.x, f.y, f.width, f.height], client: [c.x, c.y, c.width, c.height]}; })""")
        windows = []
        for window in found or []:
            frame, client = ([v / self.stage for v in window[rect]] for rect in ("frame", "client"))
            if frame == client:  # decorated by Qt itself: a title bar of 30 pixels, edges of 3
                client = [frame[0] + 3, frame[1] + 30, frame[2] - 6, frame[3] - 33]
            windows.append(dict(
                title=window["title"], shell="xwayland" if window["x11"] else "xdg_shell",
                focused=window["focused"], floating=True, frame=tuple(frame),
                buttons=["minimise"] * window["minimizable"] + ["maximise"] * window["maximizable"],
                window=tuple(client), title_bar=(frame[0], frame[1], frame[2], client[1] - frame[1])))
        return windows

    def screenshot(self):
        path = os.path.join(self.home, "screenshot.png")
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot",
                        "--object-path", "/org/gnome/Shell/Screenshot", "--method",
                        "org.gnome.Shell.Screenshot.Screenshot", "false", "false", path],
                       env=self.environment, capture_output=True, check=True)
        with Image.open(path) as shot:
            return shot.convert("RGB")



class KWin(Nested):
    """KWin, nested in Xvfb at the scale it is given. A script it runs prints where its windows are
    into its log. The binary is copied first: the package's file capability (to raise its limits)
    cannot be granted where the tests run, and with it exec fails."""

    name = "kwin"

    @staticmethod
    def scales():
        # KWin 6 nested draws at 100 % whatever scale it is given.
        version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "kwin-wayland"],
                                 capture_output=True, text=True).stdout  # as 4:5.27.5-3
        if int(version.split(":")[-1].split(".")[0]) >= 6:
            return {1}
        return {1, 1.25, 1.5, 1.75, 2}
    # KWin 6 calls its list of windows windowList.
    script = """const windows = (workspace.windowList || workspace.clientList).call(workspace)
    .filter(w => w.normalWindow || w.dialog).sort((a, b) => a.stackingOrder - b.stackingOrder).map(w => ({
        title: w.caption, focused: w.active, x11: w.windowId !== undefined, minimizable: w.minimizable,
        maximizable: w.maximizable, resizable: w.resizeable,
        frame: [w.frameGeometry.x, w.frameGeometry.y, w.frameGeometry.width, w.frameGeometry.height],
        client: w.clientGeometry ? [w.clientGeometry.x, w.clientGeometry.y,
                                    w.clientGeometry.width, w.clientGeometry.height]
              : w.windowId === undefined ? [w.bufferGeometry.x, w.bufferGeometry.y,
                                            w.bufferGeometry.width, w.bufferGeometry.height]
              : null,
        size: [w.minSize.width, w.minSize.height]}));
print("WINDOWS %d " + JSON.stringify(windows));
"""

    def open(self, xwayland):
        self.user = []
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        kwin = os.path.join(self.home, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        where = os.path.join(self.home, "session")
        base = dict(PATH="/usr/bin:/bin", HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                    LANG="C.UTF-8")
        # What KWin starts learns its session bus and its Xwayland's display.
        report = os.path.join(self.home, "report")
        with open(report, "w") as file:
            file.write(f"#!/bin/sh\necho $DBUS_SESSION_BUS_ADDRESS $DISPLAY $XAUTHORITY > {where}.new\n"
                       f"mv {where}.new {where}\nexec sleep infinity\n")
        os.chmod(report, 0o755)
        self.launch(["dbus-run-session", "--", kwin, "--x11-display", self.xvfb.name,
                     "--socket", "wayland-1", "--width", str(round(SCREEN[0] / self.scale)),
                     "--height", str(round(SCREEN[1] / self.scale)), "--scale", str(self.scale),
                     *(["--xwayland"] if xwayland else []), report],
                    dict(base, DISPLAY=self.xvfb.name), "kwin.log")
        session = wait_for("KWin's session", lambda: os.path.exists(where) and
                           open(where).read().split())
        self.environment = dict(base, WAYLAND_DISPLAY="wayland-1",
                                DBUS_SESSION_BUS_ADDRESS=session[0], XDG_SESSION_TYPE="wayland",
                                XDG_CURRENT_DESKTOP="KDE")
        if xwayland:
            self.x_display = session[1]
            if len(session) > 2:
                self.environment["XAUTHORITY"] = session[2]
        self.asked = 0

    def windows(self):
        self.asked += 1
        script = os.path.join(self.home, f"windows{self.asked}.js")
        with open(script, "w") as file:
            file.write(self.script % self.asked)

        def call(method, *arguments):
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin",
                            "--object-path", "/Scripting", "--method",
                            f"org.kde.kwin.Scripting.{method}", *arguments],
                           env=self.environment, capture_output=True, check=True)

        call("loadScript", script, f"windows{self.asked}")
        call("start")
        marker = f"WINDOWS {self.asked} "

        def printed():
            with open(os.path.join(self.home, "kwin.log"), errors="replace") as log:
                return next((line.split(marker, 1)[1] for line in log if marker in line), None)

        windows = []
        for window in json.loads(wait_for("KWin's script", printed, timeout=10)):
            frame, client = window["frame"], window["client"]
            if client is None:
                # KWin 5 tells no X11 window's inside: fixed in size, as the windows here are, a
                # window's least size is its own.
                width, height = window["size"]
                side = (frame[2] - width) / 2
                client = (frame[0] + side, frame[1] + frame[3] - height - side, width, height)
            windows.append(dict(
                title=window["title"], shell="xwayland" if window["x11"] else "xdg_shell",
                focused=window["focused"], floating=not window["resizable"],
                buttons=["minimise"] * window["minimizable"] + ["maximise"] * window["maximizable"],
                window=tuple(client), title_bar=(frame[0], frame[1], frame[2], client[1] - frame[1])))
        call("unloadScript", f"windows{self.asked}")
        return windows

    def screenshot(self):
        shot = subprocess.run(["import", "-window", "root", "png:-"],
                              env=dict(os.environ, DISPLAY=self.xvfb.name), capture_output=True,
                              check=True).stdout
        return Image.open(io.BytesIO(shot)).convert("RGB")


class X11WindowManager(Nested):
    """An X11 window manager on Xvfb itself: the program on X11, as these desktops run it. Windows
    are read through the window manager's EWMH properties, the clipboard through xclip. What
    title bar buttons it shows it tells in _NET_WM_ALLOWED_ACTIONS."""

    wayland = False
    command = None

    @staticmethod
    def scales():
        return {1}

    def open(self, xwayland):
        from Xlib import display

        self.user = []
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.environment = dict(PATH="/usr/bin:/bin", HOME=self.home, LANG="C.UTF-8",
                                XDG_RUNTIME_DIR=runtime, DISPLAY=self.xvfb.name)
        self.launch(self.command, self.environment, f"{self.name}.log")
        self.display = display.Display(self.xvfb.name)
        self.root = self.display.screen().root
        wait_for(f"{self.name}'s windows", lambda: self.property(self.root, "_NET_SUPPORTING_WM_CHECK"))

    def property(self, window, name, kind=None):
        from Xlib import X

        found = window.get_full_property(self.display.intern_atom(name),
                                         self.display.intern_atom(kind) if kind else X.AnyPropertyType)
        return found.value if found is not None else None

    def windows(self):
        from Xlib import error

        active = (self.property(self.root, "_NET_ACTIVE_WINDOW") or [0])[0]
        found = []
        # xfwm4 keeps no list in stacking order; its list in the order windows came is read there.
        for id in (self.property(self.root, "_NET_CLIENT_LIST_STACKING") or
                   self.property(self.root, "_NET_CLIENT_LIST") or []):
            window = self.display.create_resource_object("window", id)
            try:
                title = self.property(window, "_NET_WM_NAME", "UTF8_STRING")
                geometry = window.get_geometry()
                origin = window.translate_coords(self.root, 0, 0)
                left, right, top, bottom = self.property(window, "_NET_FRAME_EXTENTS") or [0] * 4
                actions = {self.display.get_atom_name(a)
                           for a in self.property(window, "_NET_WM_ALLOWED_ACTIONS") or []}
            except error.XError:  # closed while it was read
                continue
            inside = (-origin.x, -origin.y, geometry.width, geometry.height)
            found.append(dict(
                title=title.decode() if title else "", shell="xwayland", focused=id == active,
                floating=True,
                buttons=[a for a in ("minimise", "maximise")
                         if {"minimise": "_NET_WM_ACTION_MINIMIZE",
                             "maximise": "_NET_WM_ACTION_MAXIMIZE_HORZ"}[a] in actions],
                window=inside, title_bar=(inside[0] - left, inside[1] - top,
                                          inside[2] + left + right, top)))
        return found

    def screenshot(self):
        shot = subprocess.run(["import", "-window", "root", "png:-"], env=self.environment,
                              capture_output=True, check=True).stdout
        return Image.open(io.BytesIO(shot)).convert("RGB")

    def copy(self, text):
        # xclip stays, in the background, to serve what it copied until another copy takes over.
        subprocess.run(["xclip", "-selection", "clipboard"], env=self.environment,
                       input=text.encode(), check=True)

    def pasted(self):
        return subprocess.run(["xclip", "-selection", "clipboard", "-out"], env=self.environment,
                              capture_output=True, text=True, timeout=10).stdout

    def close(self):
        if getattr(self, "display", None):
            self.display.close()
        super().close()


class Openbox(X11WindowManager):
    name = "openbox"
    command = ["openbox"]


class Xfwm4(X11WindowManager):
    name = "xfwm4"
    command = ["dbus-run-session", "--", "xfwm4", "--compositor=off"]


DESKTOPS = {"sway": Sway, "gnome": GnomeShell, "kwin": KWin, "openbox": Openbox, "xfwm4": Xfwm4}


def edges_shown(shot, window, scale, boxes):
    """The sides of the boxes' frames that the screenshot shows: at each point along a side, a pixel
    near where the frame belongs darker than both the box's inside and the page outside it."""
    shown = {}
    for name in boxes:
        x, y, width, height = BOXES[name]
        left, top = (window[0] + x) * scale, (window[1] + y) * scale
        right, bottom = left + width * scale, top + height * scale
        clear = 4 * scale  # from the frame to the inside or the outside
        for side, (across, start, end, vertical, inward) in {
                "top": (top, left, right, False, 1), "bottom": (bottom, left, right, False, -1),
                "left": (left, top, bottom, True, 1), "right": (right, top, bottom, True, -1)}.items():

            def lightness(along, at):
                point = (math.floor(at), along) if vertical else (along, math.floor(at))
                return sum(shot.getpixel(point)) / 3

            reach = range(-2, math.ceil(scale) + 2)
            missing = 0
            alongs = range(round(start + clear * 2), round(end - clear * 2))
            for along in alongs:
                paper = min(lightness(along, across + inward * clear),
                            lightness(along, across - inward * clear))
                if not any(lightness(along, math.floor(across) + inward * step) < paper - 24
                           for step in reach):
                    missing += 1
            shown[f"{name} {side}"] = missing == 0
    return shown


def steepness(shot, window, scale):
    """How steeply the statement box's caption goes from ink to paper: near 1 where every edge is one
    pixel's step, lower as scaling smears it."""
    x, y, width, height = CAPTION
    crop = shot.crop(tuple(round(v * scale) for v in (
        window[0] + x, window[1] + y, window[0] + x + width, window[1] + y + height))).convert("L")
    pixels = list(crop.getdata())
    contrast = max(pixels) - min(pixels)
    if contrast == 0:
        return 0.0
    steps = []
    for row in range(crop.height):
        for column in range(crop.width):
            here = crop.getpixel((column, row))
            if column + 1 < crop.width:
                steps.append(abs(here - crop.getpixel((column + 1, row))))
            if row + 1 < crop.height:
                steps.append(abs(here - crop.getpixel((column, row + 1))))
    total = sum(steps)
    return sum(s * s for s in steps) / (contrast * total) if total else 0.0


def read_captions(shot, title_bar, scale):
    """What OCR reads in a title bar, made black on white paper at a size it reads best, with ink
    told from paper at a few levels: inactive title bars write in grey."""
    x, y, width, height = (round(v * scale) for v in title_bar)
    crop = shot.crop((x, y, x + width, y + height)).convert("L")
    crop = crop.resize((crop.width * 64 // crop.height, 64), Image.LANCZOS)
    if sum(crop.getdata()) / (crop.width * crop.height) < 128:  # light text on a dark bar
        crop = ImageOps.invert(crop)
    darkest, lightest = crop.getextrema()
    readings = []
    for level in (0.5, 0.7):
        buffer = io.BytesIO()
        ink = darkest + level * (lightest - darkest)
        ImageOps.expand(crop.point(lambda v: 0 if v < ink else 255), 16, fill=255).save(buffer, "PNG")
        readings.append(subprocess.run(
            ["tesseract", "stdin", "stdout", "-l", "chi_sim", "--psm", "7"],
            input=buffer.getvalue(), capture_output=True).stdout.decode().strip())
    return readings


def centred_over(box, window):
    return (abs((box[0] + box[2] / 2) - (window[0] + window[2] / 2)) <= 2 and
            abs((box[1] + box[3] / 2) - (window[1] + window[3] / 2)) <= 2)


def inside(box, window):
    return (box[0] >= window[0] and box[1] >= window[1] and box[0] + box[2] <= window[0] + window[2]
            and box[1] + box[3] <= window[1] + window[3])


def try_window(session, program, title, boxes, platform, shots, label):
    """Runs one program on one session and returns what each check found."""
    found = {}
    process = session.start(program, platform)
    try:
        def window_titled(name):
            return lambda: next((w for w in session.windows() if w["title"] == name), None)

        def settled(name):
            """The window once the compositor has placed it: the same in two looks apart."""
            def look():
                first = window_titled(name)()
                time.sleep(0.3)
                return first if first and first == window_titled(name)() else None
            return wait_for(name, look)

        window = settled(title)
        found["path"] = {"xdg_shell": "wayland", "xwayland": "xcb"}.get(window["shell"], "?")
        found["size"] = tuple(window["window"][2:]) == SIZE and window["floating"]
        time.sleep(0.5)
        shot = session.screenshot()
        if shots:
            shot.save(os.path.join(shots, f"{label}-window.png"))
        edges = edges_shown(shot, window["window"], session.scale, boxes)
        found["edges"] = [side for side, shown in edges.items() if not shown] or True
        found["steepness"] = round(steepness(shot, window["window"], session.scale), 2)

        origin = window["window"]
        session.click(origin[0] + GENERATE[0], origin[1] + GENERATE[1])
        box = settled(REFUSAL_CAPTION)
        shot = session.screenshot()
        if shots:
            shot.save(os.path.join(shots, f"{label}-box.png"))
        found["box over window"] = (inside(box["window"], origin) and
                                    centred_over(box["window"], origin) and box["focused"])
        captions = read_captions(shot, box["title_bar"], session.scale)
        found["only a close button"] = not box.get("buttons")
        # A word of its own: the title bar's icon and buttons may be read as letters beside it.
        found["caption"] = (any(REFUSAL_CAPTION in c.replace("|", " ").split() for c in captions)
                            or f"read {captions}")

        session.click(origin[0] + IN_STATEMENT[0], origin[1] + IN_STATEMENT[1])
        time.sleep(0.7)
        on_top = session.windows()
        found["click keeps box"] = bool(on_top) and (on_top[-1]["title"] == REFUSAL_CAPTION and
                                                     on_top[-1]["focused"])
        box = window_titled(REFUSAL_CAPTION)() or box
        session.keys("Return")
        wait_for("the refusal box to close", lambda: window_titled(REFUSAL_CAPTION)() is None, 5)
        time.sleep(0.3)
        found["OK, focus back"] = (window_titled(title)() or {}).get("focused", False)

        text = "select ? from t -- 剪贴板"
        session.copy(text)
        session.click(origin[0] + IN_STATEMENT[0], origin[1] + IN_STATEMENT[1])
        session.keys("ctrl+v")
        time.sleep(0.3)
        session.copy("")
        session.keys("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        found["clipboard"] = session.pasted() == text
    except (TimeoutError, subprocess.SubprocessError, OSError, ArithmeticError, ValueError) as error:
        found["failed"] = f"{type(error).__name__}: {error}"
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.printed.seek(0)
        found["printed"] = process.printed.read().decode(errors="replace").splitlines()
        process.printed.close()
        found["quiet"] = not found["printed"] or "\n".join(found["printed"])
    return found


CHECKS = ["quiet", "size", "edges", "box over window", "caption", "only a close button",
          "click keeps box",
          "OK, focus back", "clipboard"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("bare_window")
    parser.add_argument("--desktops", default=",".join(DESKTOPS))
    # chosen: as the program chooses with Xwayland there; chosen-alone: without Xwayland; wayland,
    # xcb: as a user's QT_QPA_PLATFORM forces, measured and shown, the program's choice asserted.
    parser.add_argument("--paths", default="chosen,chosen-alone,wayland,xcb")
    parser.add_argument("--scales", default="1,1.25,1.5,1.75")
    parser.add_argument("--shots", default=None)
    arguments = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quorvane-desktops-")
    os.chmod(work, 0o755)
    shots = arguments.shots
    if shots:
        os.makedirs(shots, exist_ok=True)
    # Copies an ordinary user can run, wherever the build is.
    programs = []
    # The bare window first: what Qt prints for it too is Qt's, not the program's.
    for source, title, boxes, who in [(arguments.bare_window, BARE_TITLE, ["statement"], "bare"),
                                      (arguments.program, TITLE, BOXES, "program")]:
        copy = os.path.join(work, who)
        shutil.copy(source, copy)
        os.chmod(copy, 0o755)
        programs.append((who, copy, title, boxes))

    failures = []
    sharp_at_100 = {}
    printed_by_qt = set()  # by the bare window, in any run
    print(f"{'desktop':8}{'path':22}{'scale':7}{'window':9}" + "".join(f"{c:19}" for c in CHECKS) +
          "steepness")
    for desktop in arguments.desktops.split(","):
        for path in arguments.paths.split(","):
            for scale in (float(s) for s in arguments.scales.split(",")):
                for who, program, title, boxes in programs:
                    if (scale not in DESKTOPS[desktop].scales() or
                            not (getattr(DESKTOPS[desktop], "wayland", True) or path == "chosen")):
                        continue
                    home = tempfile.mkdtemp(dir=work)
                    os.chmod(home, 0o777)
                    label = f"{desktop}-{path}-{scale}-{who}"
                    try:
                        session = DESKTOPS[desktop](home, scale, xwayland=path != "chosen-alone")
                    except (TimeoutError, subprocess.SubprocessError, OSError) as error:
                        found = {"failed": f"{type(error).__name__}: {error}"}
                    else:
                        try:
                            found = try_window(session, program, title, boxes, path, shots, label)
                        finally:
                            session.close()
                    shutil.rmtree(home)
                    if who == "bare":
                        printed_by_qt.update(found.get("printed", []))
                    elif found.get("quiet") is not True:
                        own = [line for line in found.get("printed", []) if line not in printed_by_qt]
                        found["quiet"] = not own or "\n".join(own)
                    key = (desktop, path, who)
                    if scale == 1:
                        sharp_at_100[key] = found.get("steepness", 0)
                    found["sharp"] = found.get("steepness", 0) >= 0.85 * sharp_at_100.get(key, 0)
                    print(f"{desktop:8}{path + '→' + found.get('path', '?'):22}{scale:<7}{who:9}" +
                          "".join(f"{'ok' if found.get(c) is True else 'FAIL':19}" for c in CHECKS) +
                          f"{found.get('steepness')} {'ok' if found['sharp'] else 'SOFT'}",
                          flush=True)
                    for check in CHECKS + ["sharp", "failed"]:
                        if (check in found and found[check] is not True and who == "program" and
                                path.startswith("chosen")):
                            failures.append(f"{label}: {check}: {found[check]}")
    shutil.rmtree(work)
    if shots:
        print(f"Screenshots in {shots}")
    for failure in failures:
        print(failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
