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
import functools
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


def end_group(leader, timeout=10):
    """Ends the process group `leader` leads and waits until none of it runs: a leader such as
    unshare or dbus-run-session ends at once, and the desktop it started goes down behind it.
    Processes that have ended count as gone, as where nothing reaps them (in `make test-debian`'s
    system, make is the first process)."""
    def running():
        leader.poll()
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    state, _, group = stat.read().rsplit(")", 1)[1].split()[:3]
            except (OSError, ValueError):
                continue
            if int(group) == leader.pid and state not in "ZX":
                return True
        return False

    for ending in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(leader.pid, ending)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + timeout
        while running() and time.monotonic() < deadline:
            time.sleep(0.05)
        if not running():
            break
    leader.wait()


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

    # Title bar buttons the desktop gives every dialog, whatever its program asks.
    imposed_buttons = frozenset()
    decoration = None  # where Qt draws the title bar: its edges and the bar, as (side, top)
    learns_decoration = False  # from the bare window, of the program's size

    @staticmethod
    def scales():
        """The scales the desktop can be run at here."""
        return {1, 1.25, 1.5, 1.75, 2}

    @staticmethod
    def experimental(scale):
        """Whether the desktop offers `scale` only as an experiment its user turns on."""
        return False

    @staticmethod
    def always_with_xwayland():
        """Whether every session of the desktop that its release installs has Xwayland."""
        return False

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
            end_group(self.process)
            self.log.close()
        self.xvfb.close()


class Sway(Nested):
    """sway, a wlroots compositor, on the X11 backend with its software renderer. It refuses to run
    as root, so as root it runs, with the programs, as nobody."""

    name = "sway"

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
                    # sway floats a window whose least and greatest sizes are one.
                    resizable=node["type"] != "floating_con",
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
    # Banners are blocked first: the one that says the shell is now unsafe would cover windows.
    script = {True: "const Main = imports.ui.main;\nfunction init() {}\n"
                    "function enable() {\n  Main.messageTray.bannerBlocked = true;\n"
                    "  global.context.unsafe_mode = true;\n}\nfunction disable() {}\n",
              False: "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n"
                     "import * as Main from 'resource:///org/gnome/shell/ui/main.js';\n"
                     "export default class extends Extension {\n  enable() {\n"
                     "    Main.messageTray.bannerBlocked = true;\n"
                     "    global.context.unsafe_mode = true;\n  }\n  disable() {}\n}\n"}

    @staticmethod
    @functools.cache  # asked for every row
    def always_with_xwayland():
        # Debian 12's GNOME session depends on it.
        return "xwayland" in re.split(r"[ ,|]+", subprocess.run(
            ["apt-cache", "show", "--no-all-versions", "gnome-session-bin"], capture_output=True,
            text=True).stdout.partition("\nDepends: ")[2].partition("\n")[0])

    @staticmethod
    @functools.cache  # asked for every row
    def experimental(scale):
        # Fractional scales are behind one of mutter's experimental features, which Debian 13
        # turns on in every GNOME session and Debian 12 leaves to the user.
        return scale % 1 != 0 and "scale-monitor-framebuffer" not in subprocess.run(
            ["gsettings", "get", "org.gnome.mutter", "experimental-features"],
            env=dict(PATH="/usr/bin:/bin", HOME="/nonexistent", XDG_CURRENT_DESKTOP="GNOME"),
            capture_output=True, text=True, check=True).stdout

    def open(self, xwayland):
        if os.geteuid() != 0:
            raise OSError("GNOME Shell's runs need root, for the mount namespace they run in")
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
                    + ("gsettings set org.gnome.mutter experimental-features "
                       "\"['scale-monitor-framebuffer']\"; " if self.experimental(self.scale)
                       else "") +
                    f"echo $DBUS_SESSION_BUS_ADDRESS > {self.bus_file}; "
                    "unset WAYLAND_DISPLAY; "
                    "exec gnome-shell --headless --wayland --wayland-display=wayland-1 "
                    f"--virtual-monitor {SCREEN[0]}x{SCREEN[1]}{'' if xwayland else ' --no-x11'}")
        # Where no cgroup file system is mounted (in a chroot), GNOME Shell 48 cannot tell whether
        # systemd manages it and starts no Xwayland; a cgroup folder of an unknown kind tells it no
        # systemd does.
        inside = ("[ -d /sys/fs/cgroup ] || "
                  "{ mount -t tmpfs tmpfs /sys; mkdir -p /sys/fs/cgroup; }; "
                  "mount -t tmpfs tmpfs /run/systemd; mkdir -p /run/dbus; "
                  "mount -t tmpfs tmpfs /run/dbus; dbus-daemon --system --nofork & "
                  # What the bus starts, the desktop portal among them, finds the session's
                  # display, as a session manager tells it.
                  "WAYLAND_DISPLAY=wayland-1 "
                  f"exec dbus-run-session -- sh -c '{settings.replace(chr(39), chr(39) + chr(92) + chr(39) + chr(39))}'")
        base = dict(PATH="/usr/bin:/bin", HOME=home, XDG_RUNTIME_DIR=self.runtime, LANG="C.UTF-8")
        # Inside a chroot, which `make test-debian` runs in, the root is no mount point whose
        # propagation unshare can make private; there, every mount is private already.
        private = subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0
        propagation = [] if private else ["--propagation", "unchanged"]
        self.launch(["unshare", "--mount", *propagation, "--fork", "--kill-child", "sh", "-c", inside],
                    dict(base, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME"),
                    "gnome-shell.log")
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
        # The desktop portal, from which Qt 6.8's own title bars learn which buttons GNOME shows,
        # is up, as in a session, long before any program asks it.
        wait_for("the desktop portal's settings", lambda: "button-layout" in subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
             "--object-path", "/org/freedesktop/portal/desktop", "--method",
             "org.freedesktop.portal.Settings.ReadAll", "['org.gnome.desktop.wm.preferences']"],
            env=self.environment, capture_output=True, text=True).stdout, timeout=60)
        # GNOME 46 and later reach Clutter's backend through the stage alone.
        if not self.evaluate("""(() => {
            const Clutter = imports.gi.Clutter;
            const backend = global.stage.get_context?.()?.get_backend() ??
                Clutter.get_default_backend();
            const seat = backend.get_default_seat();
            global.testPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
            global.testKeyboard = seat.create_virtual_device(
                Clutter.InputDeviceType.KEYBOARD_DEVICE);
            return true; })()"""):
            raise OSError("GNOME Shell made no virtual pointer and keyboard")

    def x11_scale_told(self):
        # In a process of its own: python-xlib cannot open a display of a second server after
        # another one's in the same process.
        resources = subprocess.run(
            ["xprop", "-root", "RESOURCE_MANAGER"], capture_output=True, text=True,
            env=dict(self.environment, DISPLAY=self.x_display)).stdout
        return "Xft.dpi" in resources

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
        if abs(scale - self.scale) > 0.01:
            raise OSError(f"GNOME Shell offers no scale of {self.scale}, only {offered}")
        display_config("ApplyMonitorsConfig", serial, "1",
                       f"[(0, 0, {scale}, 0, true, [('Meta-0', '{mode}', @a{{sv}} {{}})])]",
                       "@a{sv} {}")
        wait_for("the scale", lambda: self.evaluate("global.display.get_monitor_scale(0)") == scale)
        self.scale = scale
        # Without framebuffer scaling GNOME Shell places windows in device pixels, with it in
        # logical ones.
        self.stage = scale * self.evaluate("global.stage.width") / SCREEN[0]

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
                      resizable: w.allows_resize(), frame: [f.x, f.y, f.width, f.height],
                      client: [c.x, c.y, c.width, c.height]}; })""")
        # Rounded: GNOME Shell holds a scale such as 1.75 as a float, a hair off.
        found = [dict(w, frame=[round(v / self.stage, 2) for v in w["frame"]],
                      client=[round(v / self.stage, 2) for v in w["client"]]) for w in found or []]
        # GNOME Shell decorates no Wayland window: Qt does, and GNOME Shell cannot tell the
        # decoration from the window. Its edges are taken as alike on the left, the right and the
        # bottom, and the title bar as the rest, as the bare window of the program's size shows
        # them; the program's window is then measured by them.
        if self.decoration is None and self.learns_decoration:
            self.decoration = next(((side, w["frame"][3] - SIZE[1] - side) for w in found
                                    for side in [(w["frame"][2] - SIZE[0]) / 2]
                                    if not w["x11"] and 0 <= side <= 8 and
                                    0 <= w["frame"][3] - SIZE[1] - side <= 60), None)
        if self.decoration is None and not self.learns_decoration and not all(
                w["x11"] for w in found):
            # Measured by itself, a window would always be of the program's size.
            raise OSError("no title bar of the bare window's to measure Qt's by")
        side, top = self.decoration or (0, 0)
        windows = []
        for window in found:
            frame, client = window["frame"], window["client"]
            if not window["x11"]:
                client = [frame[0] + side, frame[1] + top, frame[2] - 2 * side,
                          frame[3] - top - side]
            windows.append(dict(
                title=window["title"], shell="xwayland" if window["x11"] else "xdg_shell",
                focused=window["focused"], resizable=window["resizable"], frame=tuple(frame),
                # Qt's own decoration draws what buttons it will, and the screenshot tells them.
                buttons=(["minimise"] * window["minimizable"] + ["maximise"] * window["maximizable"]
                         if window["x11"] else None),
                window=tuple(client), title_bar=(frame[0], frame[1], frame[2], client[1] - frame[1])))
        return windows

    def screenshot(self):
        path = os.path.join(self.home, "screenshot.png")
        if os.path.exists(path):
            os.remove(path)
        taken = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot",
                                "--object-path", "/org/gnome/Shell/Screenshot", "--method",
                                "org.gnome.Shell.Screenshot.Screenshot", "false", "false", path],
                               env=self.environment, capture_output=True, text=True, check=True)
        if not taken.stdout.startswith("(true,"):
            raise OSError(f"GNOME Shell took no screenshot: {taken.stdout.strip()}")
        with Image.open(path) as shot:
            return shot.convert("RGB")



class KWin(Nested):
    """KWin, nested in Xvfb at the scale it is given. A script it runs prints where its windows are
    into its log. The binary is copied first: the package's file capability (to raise its limits)
    cannot be granted where the tests run, and with it exec fails."""

    name = "kwin"
    # Its dialogs can all be minimised, modal ones too (X11Window and XdgToplevelWindow's
    # isMinimizable), on X11 and on Wayland alike.
    imposed_buttons = frozenset({"minimise"})

    # KWin 6 calls its list of windows windowList, and tells an X11 window by nothing of its own
    # but that only X11 windows can be shaded there.
    script = """const kwin6 = workspace.windowList !== undefined;
const windows = (kwin6 ? workspace.windowList : workspace.clientList).call(workspace)
    .filter(w => w.normalWindow || w.dialog).sort((a, b) => a.stackingOrder - b.stackingOrder)
    .map(w => ({
        title: w.caption, focused: w.active, x11: kwin6 ? w.shadeable : w.windowId !== undefined,
        minimizable: w.minimizable,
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
        # KWin 6 takes an output's scale from its stored settings, or for a new output from its
        # physical size, and not from --scale: the settings of a user who chose this scale.
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "kwinoutputconfig.json"), "w") as file:
            json.dump([{"name": "outputs", "data": [{"connectorName": "X11-0", "scale": self.scale}]},
                       {"name": "setups", "data": [{"lidClosed": False, "outputs": [{
                           "enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0},
                           "priority": 0}]}]}], file)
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
                focused=window["focused"], resizable=window["resizable"],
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
                resizable="_NET_WM_ACTION_RESIZE" in actions,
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
    # It lets no program's hints take away a title bar button.
    imposed_buttons = frozenset({"minimise"})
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


def caption_read(shot, title_bar, scale, caption):
    """Where OCR reads `caption` as a word of its own in a title bar: how far into the bar, in
    pixels of the screenshot, the caption ends; or else a string of what it read. The bar is
    enlarged to a few heights OCR reads well and made black on white, ink told from the bar's own
    colour (its median) either way, as title bars write darker or lighter, and at a few levels:
    inactive title bars write in grey, some with a shadow. It is read whole, and word by word where
    ink is apart by more than a third of its height: an icon and buttons beside the caption can
    make OCR read a whole line as other words."""
    x, y, width, height = (round(v * scale) for v in title_bar)
    if height < 4:
        return "no title bar"
    bar = shot.crop((x, y, x + width, y + height)).convert("L")
    readings = []
    margin = 16
    for size in (64, 96, 128):
        enlarged = bar.resize((max(1, bar.width * size // bar.height), size), Image.BICUBIC)
        values = sorted(enlarged.getdata())
        paper = values[len(values) // 2]
        for towards in (-1, 1):  # darker ink, lighter ink
            farthest = max(towards * (v - paper) for v in values)
            for level in (0.5, 0.3, 0.7) if farthest > 0 else ():
                ink = enlarged.point(
                    lambda v: 0 if towards * (v - paper) > level * farthest else 255)
                for start, piece in [(0, ink)] + words_of(ink):
                    buffer = io.BytesIO()
                    ImageOps.expand(piece, margin, fill=255).save(buffer, "PNG")
                    table = subprocess.run(
                        ["tesseract", "stdin", "stdout", "-l", "chi_sim", "--psm", "7", "tsv"],
                        input=buffer.getvalue(), capture_output=True).stdout.decode()
                    # Words, each with its left edge and width: the icon and buttons may be read
                    # as letters beside the caption, which must be a word of its own.
                    words = [(row[11].strip(), int(row[6]), int(row[8]))
                             for row in (line.split("\t") for line in table.splitlines()[1:])
                             if len(row) == 12 and row[11].strip()]
                    for text, left, word_width in words:
                        if text.replace("|", "") == caption:
                            return (start + left - margin + word_width) * height / size
                    readings.append(" ".join(text for text, _, _ in words))
    return f"read {sorted(set(readings) - {''})[:8]}…"


def buttons_drawn(shot, title_bar, scale, after):
    """How many buttons a title bar shows after `after` pixels (where its caption ends): stretches
    of ink, told from the bar's own colour (its median), that blank columns keep apart. Only the
    bar's middle rows are read, and no stretch at its ends: rounded corners show what lies
    behind."""
    x, y, width, height = (round(v * scale) for v in title_bar)
    bar = shot.crop((x, y + height // 4, x + width, y + height - height // 4)).convert("L")
    values = sorted(bar.getdata())
    paper = values[len(values) // 2]
    farthest = max(abs(v - paper) for v in values)
    ink = bar.point(lambda v: 0 if abs(v - paper) > farthest / 2 else 255)
    return sum(1 for a, b in stretches_of(ink, 1) if a > after and b < width - 1)


def stretches_of(ink, gap):
    """Where a black-on-white line has ink, as stretches of columns, first and last, that `gap`
    blank columns or more keep apart."""
    inked = [x for x in range(ink.width)
             if any(ink.getpixel((x, y)) == 0 for y in range(ink.height))]
    stretches = []
    for x in inked:
        if stretches and x - stretches[-1][1] <= gap:
            stretches[-1][1] = x
        else:
            stretches.append([x, x])
    return stretches


def words_of(ink):
    """The stretches of a black-on-white line that blank columns wider than a third of its height
    keep apart, where there are several: where each starts, and the stretch."""
    stretches = stretches_of(ink, ink.height / 3)
    margin = ink.height // 16
    return [(max(0, a - margin),
             ink.crop((max(0, a - margin), 0, min(ink.width, b + 1 + margin), ink.height)))
            for a, b in stretches] if len(stretches) > 1 else []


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
        found["size"] = (tuple(window["window"][2:]) == SIZE and not window["resizable"] or
                         f"{window['window'][2]} × {window['window'][3]}"
                         f"{', resizable' if window['resizable'] else ''}")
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
        found["box over window"] = (
            inside(box["window"], origin) and centred_over(box["window"], origin) and
            box["focused"] or
            f"box at {box['window']}{'' if box['focused'] else ', unfocused'}, window at {origin}")
        caption_ends = caption_read(shot, box["title_bar"], session.scale, REFUSAL_CAPTION)
        found["caption"] = not isinstance(caption_ends, str) or caption_ends
        buttons = box.get("buttons", [])  # sway draws none
        if buttons is None and found["caption"] is True:
            # Qt's own title bar: the buttons are what it draws after the caption.
            drawn = buttons_drawn(shot, box["title_bar"], session.scale, caption_ends)
            buttons = ["another button"] * (drawn - 1) if drawn else ["none beside the caption"]
        if buttons is not None:
            extra = set(buttons) - session.imposed_buttons
            found["only a close button"] = not extra or f"also {sorted(extra)}"
            found["imposed"] = sorted(set(buttons) & session.imposed_buttons)

        session.click(origin[0] + IN_STATEMENT[0], origin[1] + IN_STATEMENT[1])
        # Typed while the box is open, it must reach neither the box nor the window it blocks.
        session.keys("q")
        time.sleep(0.7)
        on_top = session.windows()
        found["click keeps box"] = bool(on_top) and (on_top[-1]["title"] == REFUSAL_CAPTION and
                                                     on_top[-1]["focused"])
        box = window_titled(REFUSAL_CAPTION)() or box
        session.keys("Return")
        wait_for("the refusal box to close", lambda: window_titled(REFUSAL_CAPTION)() is None, 5)
        try:
            found["OK, focus back"] = wait_for("the focus back", lambda: (
                window_titled(title)() or {}).get("focused", False), 3)
        except TimeoutError:
            found["OK, focus back"] = False

        text = "select ? from t -- 剪贴板"
        session.copy(text)
        session.click(origin[0] + IN_STATEMENT[0], origin[1] + IN_STATEMENT[1])
        session.keys("ctrl+v")
        time.sleep(0.3)
        session.copy("")
        session.keys("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        copied = session.pasted()
        found["clipboard"] = copied.endswith(text) or f"pasted {copied!r}"
        if found["clipboard"] is True:  # else what the window took cannot be told
            found["modal"] = copied == text or f"the window took {copied!r}"
    except Exception as error:  # the rest of the row cannot be told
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
          "click keeps box", "modal", "OK, focus back", "clipboard", "sharp"]
# The matrix's column for each check.
COLUMNS = dict(zip(CHECKS, ["quiet", "size", "edges", "over", "caption", "buttons", "click",
                            "modal", "focus", "clip", "sharp"]))


def cell(found, check):
    if check not in found:
        return "-"  # not reached, or nothing to hold it against
    if found[check] is not True:
        return "FAIL"
    return "ok*" if check == "only a close button" and found.get("imposed") else "ok"


def without_addresses(line):
    """A line Qt prints, without the addresses of objects, which differ from run to run."""
    return re.sub(r"0x[0-9a-f]+", "0x…", line)


def qts_own(line, printed_by_qt):
    """Whether a line the program printed is Qt's: the bare window printed it too, or it is the
    one Qt 6.8 prints at fractional scales on Wayland as a fault of its own to be reported, that
    a window's pixel ratio it cached is stale: as a window shows, the bare window's message box
    too, in some runs and not others, in whichever event finds it first."""
    return (without_addresses(line) in printed_by_qt or
            line.startswith("The cached device pixel ratio value was stale on window"))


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
    decorations = {}
    print(f"{'desktop':8}{'path':22}{'scale':7}{'window':9}" +
          "".join(f"{COLUMNS[c]:8}" for c in CHECKS) + "steepness")
    details = []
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
                    # Whatever goes wrong fails this row alone.
                    session = None
                    try:
                        session = DESKTOPS[desktop](home, scale, xwayland=path != "chosen-alone")
                        # Qt's own title bar, as the bare window showed it there.
                        session.decoration = decorations.get((desktop, path, scale))
                        session.learns_decoration = who == "bare"
                        found = try_window(session, program, title, boxes, path, shots, label)
                        decorations[desktop, path, scale] = session.decoration
                    except Exception as error:
                        found = {"failed": f"{type(error).__name__}: {error}"}
                    finally:
                        if session:
                            session.close()
                    # What the session left may still go away meanwhile.
                    shutil.rmtree(home, ignore_errors=True)
                    if who == "bare":
                        printed_by_qt.update(map(without_addresses, found.get("printed", [])))
                    elif "printed" in found and found["quiet"] is not True:
                        own = [line for line in found["printed"]
                               if not qts_own(line, printed_by_qt)]
                        found["quiet"] = not own or "\n".join(own)
                    key = (desktop, path, who)
                    if scale == 1:
                        sharp_at_100[key] = found.get("steepness")
                    elif "steepness" in found and sharp_at_100.get(key):
                        found["sharp"] = found["steepness"] >= 0.85 * sharp_at_100[key]
                    # What no user of the release meets is shown, and fails no run.
                    unlike_users = (
                        "experiment" if DESKTOPS[desktop].experimental(scale) else
                        "no such session" if path == "chosen-alone" and
                        DESKTOPS[desktop].always_with_xwayland() else None)
                    print(f"{desktop:8}{path + '→' + found.get('path', '?'):22}{scale:<7}{who:9}" +
                          "".join(f"{cell(found, c):8}" for c in CHECKS) +
                          f"{found.get('steepness')}{f' ({unlike_users})' if unlike_users else ''}",
                          flush=True)
                    for check in CHECKS + ["failed"]:
                        if check in found and found[check] is not True:
                            why = (f"{found.get('steepness')} against {sharp_at_100.get(key)} "
                                   "at 100 %"
                                   if check == "sharp" else found[check])
                            details.append(f"{label}: {check}: {why}")
                            if who == "program" and path.startswith("chosen") and not unlike_users:
                                failures.append(details[-1])
    shutil.rmtree(work, ignore_errors=True)
    print("ok*: beside the close button, only the minimise button the desktop gives every dialog")
    if shots:
        print(f"Screenshots in {shots}")
    print("What failed, row by row:" if details else "Nothing failed.")
    for line in details:
        print(f"  {line}")
    if failures:
        print("Where the program, on the path it chooses, falls short:")
    for failure in failures:
        print(f"  {failure}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
