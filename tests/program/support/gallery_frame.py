#!/usr/bin/python3
"""Starts the widget gallery in a theme on an X display and prints the window's GTK theme-variant
hint ("none" without one). Run with DISPLAY set (xvfb-run): gallery_frame.py PATH-TO-TOVANMAIL THEME"""
import os
import re
import subprocess
import sys
import time


def gallery_windows():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return [line.split()[0] for line in tree.splitlines() if "Tovan Mail" in line and "0x" in line]


def main():
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    app = subprocess.Popen([sys.argv[1], "--gallery", "--theme", sys.argv[2]], env=env, stderr=subprocess.DEVNULL)
    try:
        end = time.time() + 15
        while time.time() < end and not gallery_windows():
            time.sleep(0.2)
        time.sleep(0.5)
        values = set()
        for win in gallery_windows():
            out = subprocess.run(["xprop", "-id", win, "_GTK_THEME_VARIANT"], capture_output=True, text=True).stdout
            m = re.search(r'= "([^"]*)"', out)
            if m:
                values.add(m.group(1))
        print(",".join(sorted(values)) if values else "none")
        return 0
    finally:
        app.terminate()
        app.wait(10)


if __name__ == "__main__":
    sys.exit(main())
