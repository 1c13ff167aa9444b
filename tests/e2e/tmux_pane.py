"""A program running in its own tmux server, typed at with send-keys and read back with
capture-pane.  Waits are for a text or a condition, never for a fixed time."""

import os
import shutil
import subprocess
import sys
import time

# tmux's colour numbers for the eight ANSI colours, as PC colour numbers (N B G BG R RB GR W).
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Pane:
    def __init__(self, command, name, env=None, size=(80, 25)):
        if shutil.which("tmux") is None:
            print("tmux is not installed: skipped")
            sys.exit(77)
        self.socket = f"{name}-{os.getpid()}"
        self.tmux = ["tmux", "-L", self.socket, "-f", "/dev/null"]
        shell_cmd = " ".join(f"'{c}'" for c in command)
        if env:
            shell_cmd = "env " + " ".join(f"{k}={v}" for k, v in env.items()) + " " + shell_cmd
        # The options must hold before the program starts: the server starts with a shell
        # that waits, the options are set, then the program is run in a new window.
        self.run("new-session", "-d", "-x", str(size[0]), "-y", str(size[1]), "-s", "t",
                 "sleep 600")
        self.run("set", "-g", "remain-on-exit", "on")
        self.run("set", "-s", "escape-time", "10")
        # The program's window is named and always addressed by that name: a bare "t" is now
        # and then taken as the session's first window (the new window then fails with "index
        # 0 in use", or a capture reads the shell that waits).
        self.target = "t:prog"
        self.run("new-window", "-t", "t:", "-n", "prog", shell_cmd)

    def run(self, *args):
        done = subprocess.run(self.tmux + list(args), capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True)

    def resize(self, cols, rows):
        """The window (the program's terminal) made cols x rows."""
        self.run("resize-window", "-t", self.target, "-x", str(cols), "-y", str(rows))

    def keys(self, *names):
        self.run("send-keys", "-t", self.target, *names)

    def literal(self, text):
        self.run("send-keys", "-t", self.target, "-l", text)

    def text(self):
        return self.run("capture-pane", "-t", self.target, "-p", "-N").split("\n")[:25]

    def cells(self):
        """The pane as 25 rows of (character, foreground, background), PC colour numbers
        with 8 added for a bright foreground (bold) or a blinking/bright background."""
        raw = self.run("capture-pane", "-t", self.target, "-p", "-e", "-N")
        rows = []
        fg, bg, bold, blink = 7, 0, False, False
        for line in raw.split("\n")[:25]:
            row = []
            i = 0
            while i < len(line):
                if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
                    j = i + 2
                    while not ("@" <= line[j] <= "~"):
                        j += 1
                    if line[j] == "m":
                        params = [int(p) if p else 0 for p in line[i + 2:j].split(";")]
                        k = 0
                        while k < len(params):
                            p = params[k]
                            if p == 0:
                                fg, bg, bold, blink = 7, 0, False, False
                            elif p == 1:
                                bold = True
                            elif p == 5:
                                blink = True
                            elif 30 <= p <= 37:
                                fg = ANSI_TO_PC[p - 30]
                            elif 90 <= p <= 97:
                                fg = ANSI_TO_PC[p - 90] | 8
                            elif 40 <= p <= 47:
                                bg = ANSI_TO_PC[p - 40]
                            elif 100 <= p <= 107:
                                bg = ANSI_TO_PC[p - 100] | 8
                            elif p == 39:
                                fg = 7
                            elif p == 49:
                                bg = 0
                            elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                                n = params[k + 2]
                                value = ANSI_TO_PC[n & 7] | (8 if n >= 8 else 0) if n < 16 else 7
                                if p == 38:
                                    fg = value
                                else:
                                    bg = value
                                k += 2
                            k += 1
                    i = j + 1
                    continue
                f = fg | (8 if bold else 0)
                b = bg | (8 if blink else 0)
                row.append((line[i], f, b))
                i += 1
            rows.append(row)
        return rows

    def wait_for(self, predicate, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.text()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"waited for {what}; the pane shows:\n" + "\n".join(screen))
            time.sleep(0.02)

    def wait_text(self, row, text, timeout=10.0):
        return self.wait_for(lambda s: row < len(s) and text in s[row],
                             f"{text!r} on row {row}", timeout)
