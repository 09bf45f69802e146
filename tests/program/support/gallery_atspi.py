#!/usr/bin/python3
"""Starts the widget gallery under the accessibility bus and checks what a screen reader sees:
the kit's controls with their roles and names, and a switch that toggles through its action.
Run with DISPLAY set (xvfb-run) inside dbus-run-session: gallery_atspi.py PATH-TO-TOVANMAIL"""
import os
import subprocess
import sys
import time

import pyatspi

from atspi_tree import find_app, nodes, running_on_bus


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    argv = [sys.argv[1], "--gallery", "--lang", "nl", "--theme", "Nachtblauw"]
    with running_on_bus(argv, env, subprocess.DEVNULL):
        app = find_app((os.path.basename(sys.argv[1]),))
        if app is None:
            print("the gallery did not appear on the accessibility bus")
            return 1
        time.sleep(1)
        seen = {(n.getRoleName(), n.name): n for n in nodes(app)}
        want = [("push button", "Verzenden"), ("push button", "Instellingen"), ("page tab", "Postvak IN"),
                ("link", "Alle mappen"), ("check box", "Meldingen"), ("combo box", "Thema"),
                ("check box", "Afgeronde knoppen")]
        missing = [w for w in want if w not in seen]
        if missing:
            print("missing:", missing)
            print(sorted(k for k in seen if k[1]))
            return 1
        switch = seen[("check box", "Afgeronde knoppen")]
        before = switch.getState().contains(pyatspi.STATE_CHECKED)
        actions = switch.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        actions.doAction(names.index("Toggle") if "Toggle" in names else 0)
        time.sleep(0.5)
        after = switch.getState().contains(pyatspi.STATE_CHECKED)
        if before == after:
            print("toggling the switch changed nothing", names)
            return 1
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
