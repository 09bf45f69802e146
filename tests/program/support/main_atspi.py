#!/usr/bin/python3
"""Starts the main window on a store under the accessibility bus and checks what a screen reader
sees: the toolbar's buttons by name, the folders in the tree, a clicked message's sender in the reading
pane's header, and the compose window that "New message" opens with its boxes named by their labels. Run with DISPLAY set (xvfb-run) inside dbus-run-session, with
HOME and the XDG folders pointing at the store: main_atspi.py PATH-TO-TOVANMAIL"""
import os
import sys
import time

import pyatspi

from atspi_tree import find_app, nodes, running_on_bus


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", TOVANMAIL_NO_WEBVIEW="1")
    err = open(os.path.join(os.environ.get("HOME", "/tmp"), "main_atspi.err"), "w+")
    with running_on_bus([sys.argv[1]], env, err) as app_proc:
        app = find_app((os.path.basename(sys.argv[1]), "TovanMailPro"), 20)
        if app is None:
            err.seek(0)
            apps = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
            print("the main window did not appear on the accessibility bus:", apps, app_proc.poll(), err.read()[-2000:])
            return 1
        want = ["New message", "Manage accounts", "Address book", "Settings", "Help", "New folder", "Add account",
                "Folders"]
        # A loaded machine fills the tree later: wait for it rather than for a fixed time.
        end = time.time() + 20
        while True:
            seen = {(n.getRoleName(), n.name): n for n in nodes(app)}
            names = {n for (_, n) in seen}
            missing = [w for w in want if w not in names]
            folders = [n for n in names if n and n.startswith(("Inbox (", "All inboxes (", "More folders ("))]
            if (not missing and len(folders) >= 3) or time.time() > end:
                break
            time.sleep(0.3)
        if missing or len(folders) < 3:
            print("missing:", missing, "folders:", folders)
            print(sorted(k for k in seen if k[1]))
            return 1
        # The header first: the composer opened next may cover the list.
        if check_header(app):
            return 1
        return check_composer(app, seen[("push button", "New message")])


def check_composer(app, button):
    """Presses "New message": a compose window opens whose address and subject boxes are named by their labels."""
    button.queryAction().doAction(0)
    end = time.time() + 15
    while time.time() < end:
        names = {(n.getRoleName(), n.name) for n in nodes(app) if n}
        named = {name for (_, name) in names}
        if "[no subject] - New message" in named and ("text", "To") in names and ("text", "Subject") in names \
                and ("link", "Add CC & BCC") in names:
            return 0
        time.sleep(0.2)
    print("no compose window with named To and Subject boxes:", sorted(k for k in names if k[1] and k[0] != "list item"))
    return 1


def check_header(app):
    """Clicks the first message of the list; the header's sender label names the sender and address."""
    rows = [n for n in nodes(app) if n and n.getRoleName() == "list item" and n.name]
    if not rows:
        print("no message rows")
        return 1
    box = rows[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    end = time.time() + 15
    while time.time() < end:
        senders = [n for n in nodes(app) if n and n.name.startswith("From: ") and "@" in n.name]
        if senders:
            label = senders[0]
            if label.getRoleName() != "label" or not label.description:
                print("the sender is not a described label:", label.getRoleName(), repr(label.description))
                return 1
            print("ok")
            return 0
        time.sleep(0.2)
    print("no sender in the reading pane's header:", sorted(n.name for n in nodes(app) if n and n.name)[:80])
    return 1


if __name__ == "__main__":
    sys.exit(main())
