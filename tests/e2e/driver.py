"""Finding things in the program's accessibility tree and acting on them, by pointer or by keyboard
alone. Every wait ends with an exception that names what did not appear."""
import subprocess
import time

import pyatspi
from gi.repository import GLib

R = pyatspi.Registry


import os
LOG = open("/tmp/e2e-x/events.log", "w") if os.environ.get("TOVAN_E2E_EVENTS") else None


class Popups:
    """Qt leaves popup menus out of the application's children: they are found through their events."""
    menu = None
    focused_item = None
    focus = None  # whatever has the keyboard focus, from its event

    @classmethod
    def entry(cls, match):
        """The open menu's entry whose name matches; the menu is read afresh, as it fills itself on showing."""
        if cls.menu is None:
            return None
        cls.menu.clear_cache()
        return next((k for k in cls.menu if k is not None and match(k.name)), None)

    @classmethod
    def on_event(cls, e):
        if LOG:
            try:
                LOG.write("%s %s %r %s\n" % (e.type, role(e.source), e.source.name, e.detail1)); LOG.flush()
            except Exception:
                pass
        try:
            if e.type.startswith("object:state-changed:focused") and e.detail1:
                cls.focus = e.source
            elif e.type.startswith("object:active-descendant-changed") and e.any_data is not None:
                cls.focus = e.any_data
            r = role(e.source)
            if r == "popup menu" and e.type.startswith("object:state-changed:showing") and e.detail1:
                cls.menu = e.source
            elif r in ("menu item", "check menu item", "radio menu item") and e.detail1:
                cls.focused_item = e.source
                cls.menu = e.source.parent
        except Exception:
            pass


R.registerEventListener(Popups.on_event, "object:state-changed:showing", "object:state-changed:focused",
                        "object:active-descendant-changed")


def pump():
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


class StepFailed(Exception):
    pass


def nodes(node):
    """node and everything below it (dead nodes left out)."""
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            yield from nodes(child)


def role(n):
    try:
        return n.getRoleName()
    except Exception:
        return ""


def states(n):
    try:
        return n.getState()
    except Exception:
        return None


def has_state(n, s):
    st = states(n)
    return st is not None and st.contains(s)


def showing(n):
    return has_state(n, pyatspi.STATE_SHOWING)


def text_of(n):
    try:
        t = n.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""


def wait_for(what, probe, seconds=20, interval=0.15):
    """probe()'s first true answer; StepFailed naming what after seconds."""
    end = time.time() + seconds
    while True:
        pump()
        try:
            got = probe()
        except Exception:  # a node that went away while we looked
            got = None
        if got:
            return got
        if time.time() > end:
            raise StepFailed("timed out after %d s waiting for %s" % (seconds, what))
        time.sleep(interval)


def find(root, name=None, roles=None, contains=None, visible=True, pred=None):
    """The first node below root matching all that is given."""
    for n in nodes(root):
        try:
            if roles and role(n) not in roles:
                continue
            if name is not None and n.name != name:
                continue
            if contains is not None and contains not in (n.name or ""):
                continue
            if visible and not showing(n):
                continue
            if pred and not pred(n):
                continue
            return n
        except Exception:
            continue
    return None


def wait_node(root, what, seconds=20, **kw):
    return wait_for(what, lambda: find(root, **kw), seconds)


def windows(app):
    return [w for w in app if w is not None and showing(w)]


def window(app, title, seconds=20, contains=False, ends=False):
    """The showing top-level window titled title (or with title in it, or at its end)."""
    def probe():
        for w in windows(app):
            if (title in w.name) if contains else w.name.endswith(title) if ends else (w.name == title):
                return w
        return None
    w = wait_for("the window %r (open: %r)" % (title, [w.name for w in windows(app)]), probe, seconds)
    settle(w)
    return w


def settle(w, seconds=3):
    """Waits until the window manager has placed w: its place on the screen stays put for 0.15 s."""
    last, end = None, time.time() + seconds
    while time.time() < end:
        try:
            box = w.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            now = (box.x, box.y, box.width, box.height)
        except Exception:
            return
        if now == last:
            return
        last = now
        time.sleep(0.15)


def window_gone(app, title, seconds=20):
    wait_for("the window %r to close" % title, lambda: all(w.name != title for w in windows(app)), seconds)


def focused(app):
    for n in nodes(app):
        if has_state(n, pyatspi.STATE_FOCUSED) and showing(n):
            return n
    return None


def centre(n):
    box = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


class Keyboard:
    """Keys as a user types them (XTest through the accessibility registry)."""
    MODS = {"ctrl": 37, "shift": 50, "alt": 64}
    SYMS = {"tab": 0xff09, "enter": 0xff0d, "esc": 0xff1b, "del": 0xffff, "ins": 0xff63, "space": 0x20,
            "down": 0xff54, "up": 0xff52, "left": 0xff51, "right": 0xff53, "home": 0xff50, "end": 0xff57,
            "f5": 0xffc2, "backspace": 0xff08, "pagedown": 0xff56}

    def press(self, combo):
        """combo like "ctrl+shift+v", "tab", "f5", "a"."""
        parts = combo.split("+")
        mods, key = parts[:-1], parts[-1]
        for m in mods:
            R.generateKeyboardEvent(self.MODS[m], None, pyatspi.KEY_PRESS)
        sym = self.SYMS.get(key.lower(), ord(key) if len(key) == 1 else None)
        R.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)
        for m in reversed(mods):
            R.generateKeyboardEvent(self.MODS[m], None, pyatspi.KEY_RELEASE)
        time.sleep(0.05)

    def type(self, text):
        for ch in text:
            R.generateKeyboardEvent(ord(ch), None, pyatspi.KEY_SYM)
        time.sleep(0.05)


class Hands:
    """What a user does with the controls: by pointer (clicks, then typing) or by keyboard alone (Tab to
    the control, then keys). Both type text with the keyboard."""

    def __init__(self, keyboard_only):
        self.keyboard_only = keyboard_only
        self.keys = Keyboard()

    def click(self, n, button="b1c"):
        if self.keyboard_only:
            raise StepFailed("a pointer event in the keyboard-only run")
        scroll_into_view(n)
        x, y = centre(n)
        R.generateMouseEvent(x, y, button)
        time.sleep(0.1)

    def focus(self, app, n, what, limit=90):
        """Tab (forward) until n has the focus."""
        for _ in range(limit):
            time.sleep(0.03)
            pump()
            f = Popups.focus
            if f is not None and same_node_key(f) == same_node_key(n):  # afresh: a pane may have scrolled
                return
            self.keys.press("tab")
        f = Popups.focus
        raise StepFailed("%s cannot be reached with Tab (focus stays on %s %r)" %
                         (what, role(f) if f else None, f.name if f else None))

    def activate(self, app, n, what, key="space"):
        """Presses a button, tab, link or check box."""
        if self.keyboard_only:
            self.focus(app, n, what)
            self.keys.press(key)
        else:
            self.click(n)

    def fill(self, app, n, text, what):
        if self.keyboard_only:
            self.focus(app, n, what)
        else:
            self.click(n)
        self.keys.press("ctrl+a")
        self.keys.press("backspace")
        self.keys.type(text)
        if role(n) == "password text":  # reads back masked
            wait_for("%s to hold %d characters" % (what, len(text)), lambda: n.queryText().characterCount == len(text), 5)
        else:
            wait_for("%s to read %r (reads %r)" % (what, text, text_of(n)), lambda: text_of(n) == text, 5)

    def pick(self, match, what):
        """Chooses the entry whose name matches from the popup menu that just opened."""
        try:
            entry = wait_for(what + " in the open menu", lambda: Popups.entry(match), 10)
        except StepFailed as e:
            entries = ([k.name for k in Popups.menu], Popups.menu.childCount, Popups.menu.name, showing(Popups.menu),
                       Popups.focused_item and Popups.focused_item.name) if Popups.menu is not None else "no menu opened"
            raise StepFailed("%s (the menu holds %r)" % (e, entries))
        if self.keyboard_only:
            for _ in range(40):
                pump()
                if Popups.focused_item is not None and match(Popups.focused_item.name):
                    break
                self.keys.press("down")
                time.sleep(0.05)
            else:
                raise StepFailed("%s cannot be reached with the arrow keys" % what)
            self.keys.press("enter")
        else:
            self.click(entry)
        Popups.menu = Popups.focused_item = None

    def choose(self, app, combo, item, what):
        """Picks item from a drop-down."""
        if self.keyboard_only:
            self.focus(app, combo, what)
            self.keys.press("space")
        else:
            self.click(combo)
        self.pick(lambda name: name == item, "the entry %r of %s" % (item, what))
        wait_for("%s to show %r (shows %r)" % (what, item, combo.name), lambda: combo.name == item, 5)


def extents(n):
    b = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return b.x, b.y, b.width, b.height


def scroll_into_view(n):
    """Turns the wheel over the pane that hides n until its centre is inside that pane."""
    x, y = centre(n)
    clip, a = None, n.parent
    while a is not None and role(a) not in ("frame", "dialog", "application", "window"):
        try:
            ax, ay, aw, ah = extents(a)
        except Exception:
            break
        if aw > 0 and ah > 0 and not (ay <= y < ay + ah):
            clip = a
            break
        a = a.parent
    if clip is None:
        return
    for _ in range(40):
        ax, ay, aw, ah = extents(clip)
        x, y = centre(n)
        if ay + 4 <= y < ay + ah - 4:
            return
        R.generateMouseEvent(ax + aw // 2, ay + ah // 2, "b5c" if y >= ay + ah else "b4c")
        time.sleep(0.05)


def same_node_key(n):
    try:
        box = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (role(n), n.name, box.x, box.y, box.width, box.height)
    except Exception:
        return (role(n), n.name)
