#!/usr/bin/env python3
"""Runs scripts/ensure-packages as a user that is not root (nobody, when the test runs as root),
with one package missing and stand-ins for sudo and apt-get first on PATH. At a terminal it says
what it installs and why, then lets sudo ask for the password and installs; declined, it prints the
line to run and fails. Without a terminal, password-less sudo installs; otherwise it prints the line
and fails, and sudo never gets to ask. Environment: QUORVANE_SOURCE."""
import os
import pty
import pwd
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ["QUORVANE_SOURCE"]
MISSING = "quorvane-no-such-package"
INSTALL_LINE = f"Install them with: sudo apt-get install -y {MISSING}"
PROMPT = "[sudo] password for"
PASSWORD = "secret"
TIMEOUT = 20

# Both write down how they were called. Like sudo, the stand-in asks on the terminal, without
# echo, and runs the command only once given the password; with -n it never asks. Set up without a
# password (NOPASSWD), it never asks.
SUDO = f"""#!/bin/sh
echo "sudo $*" >>"$CALLS"
if [ -z "${{NOPASSWD-}}" ]; then
  [ "$1" = -n ] && {{ echo "sudo: a password is required" >&2; exit 1; }}
  stty -echo </dev/tty || exit 1
  printf '{PROMPT} %s: ' "$(id -un)" >/dev/tty
  read -r password </dev/tty || password=""
  stty echo </dev/tty
  echo >/dev/tty
  [ "$password" = {PASSWORD} ] || {{ echo "sudo: 1 incorrect password attempt" >&2; exit 1; }}
fi
[ "$1" = -n ] && shift
exec "$@"
"""
APT_GET = """#!/bin/sh
echo "apt-get $*" >>"$CALLS"
"""


class EnsurePackagesTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.mkdtemp(prefix="quorvane-ensure-packages-")
        self.addCleanup(shutil.rmtree, scratch)
        os.chmod(scratch, 0o755)  # for nobody
        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        for name, text in (("sudo", SUDO), ("apt-get", APT_GET)):
            with open(os.path.join(bin_dir, name), "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(os.path.join(bin_dir, name), 0o755)
        script = os.path.join(scratch, "ensure-packages")
        shutil.copy(os.path.join(SOURCE, "scripts", "ensure-packages"), script)
        self.calls = os.path.join(scratch, "calls")
        open(self.calls, "w").close()
        os.chmod(self.calls, 0o666)

        self.command = [script, "dpkg", MISSING]
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.command = ["/usr/bin/setpriv", f"--reuid={nobody.pw_uid}",
                            f"--regid={nobody.pw_gid}", "--clear-groups", "--"] + self.command
        self.env = {"PATH": f"{bin_dir}:/usr/bin:/bin", "CALLS": self.calls, "LANG": "C.UTF-8"}

    def called(self):
        with open(self.calls, encoding="utf-8") as f:
            return f.read().splitlines()

    def run_at_terminal(self, answers):
        """Runs the command on a pseudo-terminal of its own, typing the next of `answers` at each
        password prompt; returns its exit status and what the terminal showed."""
        pid, terminal = pty.fork()
        if pid == 0:
            try:
                os.execve(self.command[0], self.command, self.env)
            finally:
                os._exit(127)
        shown = b""
        answered = 0
        deadline = time.monotonic() + TIMEOUT
        try:
            while time.monotonic() < deadline:
                if not select.select([terminal], [], [], 0.1)[0]:
                    continue
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:  # EIO: every process on the terminal has closed it
                    chunk = b""
                if not chunk:
                    break
                shown += chunk
                prompts = shown.count(PROMPT.encode())
                while answered < min(prompts, len(answers)):
                    os.write(terminal, answers[answered].encode())
                    answered += 1
            else:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                self.fail(f"still running after {TIMEOUT} s:\n{shown.decode(errors='replace')}")
        finally:
            os.close(terminal)
        status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        return status, shown.decode(errors="replace").replace("\r\n", "\n")

    def assert_says_what_and_why_before_sudo_asks(self, shown):
        self.assertIn(PROMPT, shown)
        before = shown[:shown.index(PROMPT)].strip().splitlines()
        self.assertEqual(len(before), 1, shown)
        self.assertIn(MISSING, before[0])
        self.assertNotIn("dpkg", before[0])
        self.assertIn("Quorvane", before[0])

    def apt_get_runs(self):
        return [call for call in self.called() if call.startswith("apt-get ")]

    def assert_installed(self):
        runs = self.apt_get_runs()
        self.assertEqual(len(runs), 2, self.called())
        self.assertTrue(runs[0].startswith("apt-get update"), runs)
        self.assertTrue(runs[1].startswith("apt-get install"), runs)
        self.assertTrue(runs[1].endswith(" " + MISSING), runs)

    def run_without_terminal(self, env=None):
        # A session of its own: no controlling terminal for the stand-in sudo to ask on.
        return subprocess.run(self.command, env=dict(self.env, **(env or {})),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=TIMEOUT, start_new_session=True)

    def test_at_a_terminal_sudo_asks_for_the_password_and_installs(self):
        status, shown = self.run_at_terminal([PASSWORD + "\n"] * 2)
        print(f"--- at a terminal, password given\n{shown}")
        self.assertEqual(status, 0, shown)
        self.assert_says_what_and_why_before_sudo_asks(shown)
        self.assertNotIn(INSTALL_LINE, shown)
        self.assert_installed()

    def test_at_a_terminal_declined_prints_the_line_and_fails(self):
        for how, answer in (("wrong password", "guess\n"), ("Ctrl-C", "\x03")):
            with self.subTest(how):
                open(self.calls, "w").close()
                status, shown = self.run_at_terminal([answer])
                print(f"--- at a terminal, {how}\n{shown}")
                self.assertNotEqual(status, 0, shown)
                self.assert_says_what_and_why_before_sudo_asks(shown)
                self.assertIn(INSTALL_LINE, shown)
                self.assertEqual(shown.count(PROMPT), 1, shown)
                self.assertEqual(self.apt_get_runs(), [])

    def test_without_a_terminal_prints_the_line_and_fails_without_sudo_asking(self):
        result = self.run_without_terminal()
        print(f"--- no terminal\n{result.stdout}{result.stderr}")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(INSTALL_LINE, result.stderr)
        self.assertEqual([call for call in self.called() if call.startswith("sudo ")
                          and not call.startswith("sudo -n ")], [])
        self.assertEqual(self.apt_get_runs(), [])

    def test_without_a_terminal_password_less_sudo_installs(self):
        result = self.run_without_terminal({"NOPASSWD": "1"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_installed()


if __name__ == "__main__":
    unittest.main()
