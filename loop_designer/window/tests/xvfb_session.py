"""A private X server for the program's tests, and the helpers they share.

    with xvfb_session(shared_home) as x:
        app = x.start(program)
        win = x.window("Lumora")
"""
import os
import shutil
import subprocess
import sys
import time


def skip_without(*tools):
    """Exits with the skip code when a tool the test needs is missing."""
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is missing")
            sys.exit(77)


class xvfb_session:
    def __init__(self, shared_home, first_display=200):
        display = next(n for n in range(first_display, first_display + 100)
                       if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                       and not os.path.exists(f"/tmp/.X{n}-lock"))
        self.env = dict(os.environ, DISPLAY=f":{display}", VORTANSHAREDHOME=shared_home)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.xvfb = subprocess.Popen(
            ["Xvfb", f":{display}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = None

    def __enter__(self):
        self.wait_for(lambda: self.run("xdotool", "getdisplaygeometry").returncode == 0,
                      "Xvfb did not start")
        return self

    def __exit__(self, *exc):
        if self.app:
            self.app.kill()
            self.app.wait()
        self.xvfb.kill()
        self.xvfb.wait()
        return False

    def start(self, program):
        self.app = subprocess.Popen([program], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        return self.app

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, timeout=20)

    @staticmethod
    def wait_for(test, what):
        for _ in range(100):
            value = test()
            if value:
                return value
            time.sleep(0.1)
        raise SystemExit(f"FAIL: {what}")

    def window(self, title):
        """The id of the visible window titled exactly so."""
        def find():
            r = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
            return r.stdout.split()[0].decode() if r.returncode == 0 and r.stdout.split() else None
        return self.wait_for(find, f"no window titled {title}")

    def geometry(self, win):
        r = self.run("xdotool", "getwindowgeometry", "--shell", win)
        fields = dict(line.split("=") for line in r.stdout.decode().split())
        return int(fields["WIDTH"]), int(fields["HEIGHT"])
