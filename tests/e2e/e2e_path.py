#!/usr/bin/python3
"""The real program as a newcomer uses it, against the private Dovecot and Postfix: first start on an
empty home, two accounts through the accounts dialog, a sync, a plain and an HTML message (remote
images blocked until asked for), a reply with an attachment that reaches its recipient, move, flag and
delete seen on the server, a search, a moved data folder and a new language, each followed by a
restart with everything still there.

Runs inside xvfb-run and dbus-run-session (run.sh sets those up):
  e2e_path.py --build DIR --servers STATEFILE --prefix USERPREFIX [--keyboard] [--shots DIR]
With --keyboard no pointer event is sent: every control is reached with Tab and worked with keys."""
import argparse
import email
import http.server
import imaplib
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import (R, Hands, Popups, pump, StepFailed, find, focused, has_state, nodes, role, showing, text_of,  # noqa: E402
                    wait_for, wait_node, window, window_gone, windows)
import dutch_check  # noqa: E402
import screen  # noqa: E402

import pyatspi  # noqa: E402

PLAIN_SUBJECT = "Plain hello"
HTML_SUBJECT = "Html news"
POP_SUBJECT = "Pop greeting"
SEARCH_WORD = "zebracrossing"
MAIN_TITLE = "Tovan Mail"  # after an unread count in brackets


# ---- the servers, seen from outside the program ----------------------------------------------------

class Servers:
    def __init__(self, state_file):
        self.s = {}
        for line in open(state_file):
            k, _, v = line.strip().partition("=")
            self.s[k] = v.strip('"')
        self.ctx = ssl.create_default_context(cafile=self.s["TOVAN_CA_FILE"])

    def port(self, what):
        return int(self.s["TOVAN_%s_PORT" % what])

    def imap(self, user):
        c = imaplib.IMAP4_SSL("localhost", self.port("IMAPS"), ssl_context=self.ctx)
        c.login(user, "pw-" + user)
        return c

    def put(self, user, folder, raw):
        c = self.imap(user)
        c.append(folder, None, None, raw.encode())
        c.logout()

    def empty(self, user):
        """Every folder of user emptied, so that a run on servers kept from an earlier one starts clean."""
        c = self.imap(user)
        for folder in ("INBOX", "Archive", "Trash", "Sent"):
            typ, count = c.select(folder)
            if typ == "OK" and int(count[0]) > 0:
                c.store("1:*", "+FLAGS", "(\\Deleted)")
                c.expunge()
        c.logout()

    def create(self, user, folder):
        c = self.imap(user)
        c.create(folder)
        c.logout()

    def folder(self, user, folder):
        """[(subject, flags, raw)] of a folder on the server."""
        c = self.imap(user)
        typ, count = c.select('"%s"' % folder, readonly=True)
        out = []
        if typ == "OK" and int(count[0]) > 0:
            typ, data = c.fetch("1:*", "(FLAGS BODY.PEEK[])")
            if typ == "OK":
                for part in data:
                    if isinstance(part, tuple):
                        flags = re.search(rb"FLAGS \(([^)]*)\)", part[0]).group(1).decode()
                        msg = email.message_from_bytes(part[1])
                        out.append((msg["Subject"] or "", flags, part[1]))
        c.logout()
        return out


def seed_mail(servers, prefix, http_port):
    peer, imap_user, pop_user = prefix + "peer", prefix + "imap", prefix + "pop"
    plain = ("From: Pat Peer <%s@tovan.test>\r\nTo: %s@tovan.test\r\nSubject: %s\r\n"
             "Date: Thu, 31 Dec 2026 10:00:00 +0000\r\nMessage-ID: <plain.%s@tovan.test>\r\n"
             "Content-Type: text/plain; charset=utf-8\r\n\r\nHello, the %s is on the corner.\r\n"
             % (peer, imap_user, PLAIN_SUBJECT, prefix, SEARCH_WORD))
    html = ("From: News <news@tovan.test>\r\nTo: %s@tovan.test\r\nSubject: %s\r\n"
            "Date: Thu, 31 Dec 2026 11:00:00 +0000\r\nMessage-ID: <html.%s@tovan.test>\r\n"
            "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Our news.</p>"
            "<img src=\"http://127.0.0.1:%d/pixel.png\" width=\"20\" height=\"20\"></body></html>\r\n"
            % (imap_user, HTML_SUBJECT, prefix, http_port))
    pop = ("From: Pat Peer <%s@tovan.test>\r\nTo: %s@tovan.test\r\nSubject: %s\r\n"
           "Date: Thu, 31 Dec 2026 09:00:00 +0000\r\nMessage-ID: <pop.%s@tovan.test>\r\n\r\nHi from POP.\r\n"
           % (peer, pop_user, POP_SUBJECT, prefix))
    for u in (peer, imap_user, pop_user):
        servers.empty(u)
    servers.put(imap_user, "INBOX", plain)
    servers.put(imap_user, "INBOX", html)
    servers.create(imap_user, "Archive")
    servers.put(pop_user, "INBOX", pop)


class PixelServer:
    """A local web server that counts the requests for the HTML message's remote image."""

    def __init__(self):
        counter = self
        self.count = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                counter.count += 1
                body = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                     "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082")
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


# ---- the program -----------------------------------------------------------------------------------

class Program:
    def __init__(self, build, home, env):
        self.build, self.home, self.env = build, home, env
        self.app = None
        self.proc = None
        self.err = open(os.path.join(home, "tovanmail.err"), "a")

    def start(self, args=()):
        t0 = time.time()
        self.proc = subprocess.Popen([os.path.join(self.build, "tovanmail")] + list(args), env=self.env,
                                     stderr=self.err, stdout=self.err)
        self.attach()
        main = window(self.app, MAIN_TITLE, 30, ends=True)
        wait_for("the main window's toolbar", lambda: find(main, roles=("push button",)), 20)
        return time.time() - t0

    def attach(self, old_pid=None, seconds=30):
        """The program on the accessibility bus (a new process when old_pid is given)."""
        def probe():
            for a in R.getDesktop(0):
                try:
                    if a is not None and a.name == "TovanMailPro" and a.get_process_id() != old_pid:
                        return a
                except Exception:
                    pass
            return None
        self.app = wait_for("the program on the accessibility bus", probe, seconds)
        self.pid = self.app.get_process_id()
        return self.app

    def wait_restart(self):
        """After a restart the program asked for itself: the new process with its main window."""
        old = self.pid
        wait_for("the old process to end", lambda: not os.path.exists("/proc/%d/stat" % old) or
                 open("/proc/%d/stat" % old).read().split()[2] == "Z", 30)
        t0 = time.time()
        self.attach(old_pid=old)
        main = window(self.app, MAIN_TITLE, 30, ends=True)
        wait_for("the main window's toolbar", lambda: find(main, roles=("push button",)), 20)
        return time.time() - t0

    def main(self):
        return window(self.app, MAIN_TITLE, 10, ends=True)

    def quit(self):
        if self.pid:
            try:
                os.kill(self.pid, 15)
            except ProcessLookupError:
                pass
            try:
                wait_for("the program to end", lambda: not os.path.exists("/proc/%d" % self.pid) or
                         open("/proc/%d/stat" % self.pid).read().split()[2] == "Z", 10)
            except StepFailed:  # a window left asking a question after a failed step
                os.kill(self.pid, 9)
        if self.proc and self.proc.poll() is None and self.proc.pid != self.pid:
            self.proc.kill()
        if self.proc:
            self.proc.wait(10)

    def memory(self):
        """PSS in MB of the main process and of its web engine processes."""
        def pss(pid):
            try:
                for line in open("/proc/%d/smaps_rollup" % pid):
                    if line.startswith("Pss:"):
                        return int(line.split()[1]) / 1024
            except OSError:
                pass
            return 0.0
        children = {}
        for d in os.listdir("/proc"):
            if d.isdigit():
                try:
                    stat = open("/proc/%s/stat" % d).read()
                    ppid = int(stat.rsplit(")", 1)[1].split()[1])
                    children.setdefault(ppid, []).append(int(d))
                except OSError:
                    pass
        web, todo = [], list(children.get(self.pid, []))
        while todo:
            p = todo.pop()
            todo += children.get(p, [])
            try:
                if "QtWebEngineProcess" in open("/proc/%d/cmdline" % p).read():
                    web.append(p)
            except OSError:
                pass
        return pss(self.pid), sum(pss(p) for p in web), len(web)


# ---- the path --------------------------------------------------------------------------------------

class Path:
    def __init__(self, args):
        self.args = args
        self.hands = Hands(args.keyboard)
        self.keys = self.hands.keys
        self.servers = Servers(args.servers)
        self.prefix = args.prefix
        self.pixels = PixelServer()
        self.home = tempfile.mkdtemp(prefix="tovan-e2e-")
        os.chmod(self.home, 0o700)
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.home + "/data",
                   XDG_CONFIG_HOME=self.home + "/config", XDG_CACHE_HOME=self.home + "/cache",
                   XDG_RUNTIME_DIR=self.home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   LANG="en_GB.UTF-8", LANGUAGE="en", LC_ALL="", SSL_CERT_FILE=self.servers.s["TOVAN_CA_FILE"])
        env.pop("TOVANMAIL_NO_WEBVIEW", None)
        self.program = Program(args.build, self.home, env)
        self.dutch = dutch_check.DutchTexts(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "lang",
                                                         "translations.tsv"))
        self.notes = []
        self.defects = []  # what the sweep saw, all reported at its end
        self.figures = {}

    @property
    def app(self):
        return self.program.app

    def check_no_dutch(self, where):
        found = self.dutch.find_in(self.app)
        if found:
            raise StepFailed("Dutch texts in the %s interface (%s): %r" % (self.lang, where, found[:8]))

    # -- helpers shared by the steps

    def press(self, root, name, what=None, key="space", **kw):
        n = wait_node(root, "the control %r" % (name or what), 15, name=name, **kw)
        self.hands.activate(self.app, n, what or repr(name), key)
        return n

    def command(self, keys, root, button):
        """A main-window command: its shortcut in the keyboard run, its button otherwise."""
        if self.hands.keyboard_only:
            self.keys.press(keys)
        else:
            self.press(root, button, roles=("push button",))

    def row(self, subject, seconds=30):
        return wait_node(self.program.main(), "the message %r in the list" % subject, seconds,
                         roles=("list item",), pred=lambda n: subject in n.name)

    def open_row(self, subject):
        """Makes the row of subject the current one and waits for the reading pane to show it."""
        main = self.program.main()
        n = self.row(subject)
        if self.hands.keyboard_only:
            lst = wait_node(main, "the message list", 5, roles=("list",))
            self.hands.focus(self.app, lst, "the message list")
            self.keys.press("home")
            for _ in range(40):
                time.sleep(0.1)
                pump()
                cur = Popups.focus
                if cur is not None and role(cur) == "list item" and subject in cur.name:
                    break
                if any(role(r) == "list item" and subject in r.name and has_state(r, pyatspi.STATE_SELECTED)
                       for r in nodes(lst)):
                    break
                self.keys.press("down")
            else:
                raise StepFailed("the arrow keys never reach %r in the list" % subject)
        else:
            self.hands.click(n)
        wait_node(main, "the reading pane showing %r" % subject, 15, roles=("label",),
                  pred=lambda l: l.name == subject or l.name.startswith(subject))

    # -- the steps

    def step_first_start(self):
        secs = self.program.start()
        self.figures["start-to-window (first start, empty home)"] = secs
        # The first run's welcome, where the program has one, leads into the accounts dialog.
        try:
            box = window(self.app, "Welcome to Tovan Mail", 4)
        except StepFailed:
            box = None
        if box is not None:
            self.notes.append("first start: the welcome appeared and led to the accounts dialog")
            self.press(box, "OK", key="enter", roles=("push button",))
        else:
            self.notes.append("first start: no welcome on this build; opened the accounts dialog through "
                              "its command \"Add account\"")
            self.press(self.program.main(), "Add account", roles=("link", "push button"), key="enter")
        window(self.app, "Manage accounts", 15)
        self.check_no_dutch("accounts dialog")

    def add_account(self, dialog, proto, user, first):
        if not first:
            self.press(dialog, "Add account", roles=("push button",))
            wait_node(dialog, "a new account in the list", 10, roles=("list item",), name="New account")
        h, a = self.hands, self.app
        field = lambda label: wait_node(dialog, "the box %r" % label, 10, roles=("text", "password text"),
                                        name=label)
        self.press(dialog, "General", roles=("page tab",))
        h.fill(a, field("Account name"), proto + " " + user, "Account name")
        h.fill(a, field("Your name"), "New User", "Your name")
        h.fill(a, field("E-mail address"), "%s@tovan.test" % user, "E-mail address")
        self.press(dialog, "Incoming", roles=("page tab",))
        if proto == "POP3":
            combo = wait_node(dialog, "the protocol", 5, roles=("combo box",), name="IMAP (recommended)")
            h.choose(a, combo, "POP3", "the protocol")
        h.fill(a, field("Server"), "localhost", "Server")
        sec = wait_node(dialog, "the incoming security", 5, roles=("combo box",), pred=lambda n: n.name in
                        ("SSL/TLS", "STARTTLS", "None"))
        if sec.name != "SSL/TLS":
            h.choose(a, sec, "SSL/TLS", "the incoming security")
        h.fill(a, field("Port"), str(self.servers.port("IMAPS" if proto == "IMAP" else "POP3S")), "Port")
        h.fill(a, field("User name"), user, "User name")
        h.fill(a, field("Password"), "pw-" + user, "Password")
        self.press(dialog, "Outgoing", roles=("page tab",))
        h.fill(a, field("SMTP server"), "localhost", "SMTP server")
        sec = wait_node(dialog, "the outgoing security", 5, roles=("combo box",), pred=lambda n: n.name in
                        ("SSL/TLS", "STARTTLS", "None"))
        if sec.name != "SSL/TLS":
            h.choose(a, sec, "SSL/TLS", "the outgoing security")
        h.fill(a, field("Port"), str(self.servers.port("SMTPS")), "SMTP port")
        auth = wait_node(dialog, "the authentication switch", 5, roles=("check box",),
                         name="Server requires authentication")
        if not has_state(auth, pyatspi.STATE_CHECKED):
            h.activate(a, auth, "the authentication switch")
        self.press(dialog, "Test connection", roles=("push button",))
        def answer():
            for w in windows(self.app):
                if w.name == "Connection test":
                    return w
            return find(dialog, roles=("label",), pred=lambda n: n.name.startswith("✓"))
        got = wait_for("the connection test's answer", answer, 30)
        if role(got) != "label":
            text = " ".join(n.name for n in nodes(got) if role(n) == "label" and n.name)
            self.press(got, "OK", key="enter", roles=("push button",))
            raise StepFailed("the connection test of the %s account failed: %r" % (proto, text))
        self.press(dialog, "Save", roles=("push button",))
        wait_node(dialog, "the saved account in the list", 10, roles=("list item",),
                  pred=lambda n: n.name.startswith(proto + " " + user))

    def step_accounts(self):
        dialog = window(self.app, "Manage accounts", 5)
        self.add_account(dialog, "IMAP", self.prefix + "imap", True)
        self.add_account(dialog, "POP3", self.prefix + "pop", False)
        self.press(dialog, "Close", roles=("push button",))
        window_gone(self.app, "Manage accounts")

    def step_sync(self):
        main = self.program.main()
        self.keys.press("f5") if self.hands.keyboard_only else self.press(main, "Fetch", roles=("push button",))
        for s in (PLAIN_SUBJECT, HTML_SUBJECT, POP_SUBJECT):
            self.row(s, 40)
        self.check_no_dutch("main window after the sync")

    def step_messages(self):
        main = self.program.main()
        self.open_row(PLAIN_SUBJECT)
        self.open_row(HTML_SUBJECT)
        banner = wait_node(main, "the blocked-images banner", 15, roles=("label",),
                           pred=lambda n: "blocked" in n.name)
        time.sleep(1)  # give a leaking page the time to ask
        if self.pixels.count:
            raise StepFailed("the remote image was fetched %d time(s) while blocked" % self.pixels.count)
        self.press(main, "Show images", roles=("link", "push button"), key="enter")
        wait_for("the remote image to be fetched after \"Show images\"", lambda: self.pixels.count > 0, 20)
        wait_for("the banner to go", lambda: not showing(banner), 10)

    def step_reply(self):
        main = self.program.main()
        self.open_row(PLAIN_SUBJECT)
        self.command("ctrl+r", main, "Reply (Ctrl+R)")
        comp = window(self.app, "Re: " + PLAIN_SUBJECT, 20, contains=True)
        self.check_no_dutch("compose window")
        attach = os.path.join(self.home, "notes.txt")
        with open(attach, "w") as f:
            f.write("the attached notes\n")
        self.press(comp, "Attach file", roles=("push button",))
        picker = window(self.app, "Add attachments", 15)
        name_box = wait_node(picker, "the file name box", 10, roles=("text",),
                             pred=lambda n: has_state(n, pyatspi.STATE_EDITABLE))
        if not has_state(name_box, pyatspi.STATE_FOCUSED) and not self.hands.keyboard_only:
            self.hands.click(name_box)
        self.keys.type(attach)
        self.keys.press("enter")
        window_gone(self.app, "Add attachments")
        wait_node(comp, "the attachment in the composer", 10, contains="notes.txt")
        if self.hands.keyboard_only:
            self.keys.press("ctrl+enter")
        else:
            self.press(comp, "Send", roles=("push button",))
        try:
            window_gone(self.app, comp.name, 30)
        except StepFailed:
            raise StepFailed("Send did not send: the compose window %r is still open 30 s later" % comp.name)
        peer = self.prefix + "peer"
        got = wait_for("the reply with its attachment in %s's Inbox on the server" % peer, lambda: [
            m for m in self.servers.folder(peer, "INBOX") if m[0] == "Re: " + PLAIN_SUBJECT and b"notes.txt" in m[2]],
            30, 0.5)
        self.notes.append("the reply reached %s's Inbox (%d bytes)" % (peer, len(got[0][2])))

    def step_flag_move_delete(self):
        main = self.program.main()
        user = self.prefix + "imap"
        # flag the HTML message
        self.open_row(HTML_SUBJECT)
        self.command("ins", main, "Flag (Ins)")
        wait_for("the flag on the server", lambda: any(
            s == HTML_SUBJECT and "\\Flagged" in f for s, f, _ in self.servers.folder(user, "INBOX")), 20, 0.5)
        # move the plain one to Archive
        self.open_row(PLAIN_SUBJECT)
        self.command("ctrl+shift+v", main, "Move to folder")
        self.hands.pick(lambda name: name.split("  ")[-1] == "Archive", "\"Archive\" in the move menu")
        wait_for("the move on the server (Archive holds it, INBOX does not)", lambda: any(
            s == PLAIN_SUBJECT for s, _, _ in self.servers.folder(user, "Archive")) and not any(
            s == PLAIN_SUBJECT for s, _, _ in self.servers.folder(user, "INBOX")), 20, 0.5)
        # delete the HTML one
        self.open_row(HTML_SUBJECT)
        self.command("del", main, "Delete (Del) – Shift+Del = permanently")
        wait_for("the deletion on the server (in Trash, gone from INBOX)", lambda: any(
            s == HTML_SUBJECT for s, _, _ in self.servers.folder(user, "Trash")) and not any(
            s == HTML_SUBJECT and "\\Deleted" not in f for s, f, _ in self.servers.folder(user, "INBOX")), 20, 0.5)

    def step_search(self):
        main = self.program.main()
        box = wait_node(main, "the search box", 5, roles=("text",), contains="Search messages")
        if self.hands.keyboard_only:
            self.keys.press("ctrl+e")
        else:
            self.hands.click(box)
        self.keys.type(SEARCH_WORD)
        self.keys.press("enter")
        self.row(PLAIN_SUBJECT, 20)
        wait_for("the search to leave out the other messages", lambda: not find(
            main, roles=("list item",), pred=lambda n: POP_SUBJECT in n.name), 10)
        self.keys.press("esc")
        self.figures["memory after reading and sending"] = self.program.memory()

    def open_settings_general(self):
        main = self.program.main()
        self.press(main, self.t("Settings"), roles=("push button",))
        dialog = window(self.app, self.t("Settings"), 15)
        self.press(dialog, self.t("General"), roles=("push button",))
        wait_node(dialog, "the General page", 10, roles=("push button",), name=self.t("Change data folder…"))
        return dialog

    def step_move_data(self):
        dialog = self.open_settings_general()
        self.check_no_dutch("settings dialog")
        self.press(dialog, self.t("Change data folder…"), roles=("push button",))
        picker = window(self.app, "Choose the folder for your Tovan Mail data", 15)
        target = os.path.join(self.home, "moved-data")
        os.makedirs(target)
        box = wait_node(picker, "the folder box", 10, roles=("text",),
                        pred=lambda n: has_state(n, pyatspi.STATE_EDITABLE))
        if not has_state(box, pyatspi.STATE_FOCUSED) and not self.hands.keyboard_only:
            self.hands.click(box)
        self.keys.press("ctrl+a")
        self.keys.type(target)
        self.keys.press("enter")
        ask = window(self.app, "Data folder", 15)
        self.press(ask, "&Yes", roles=("push button",), key="enter") if find(ask, name="&Yes") else \
            self.press(ask, "Yes", roles=("push button",), key="enter")
        self.figures["start-to-window (restart into the moved data folder)"] = self.program.wait_restart()
        wait_for("the store in the new folder", lambda: os.path.exists(os.path.join(target, "tovanmail.db")), 10)
        self.still_there("after moving the data folder")

    def step_language(self):
        dialog = self.open_settings_general()
        combo = wait_node(dialog, "the language drop-down", 5, roles=("combo box",), name="English")
        self.hands.choose(self.app, combo, "Deutsch", "the language drop-down")
        self.press(dialog, "OK", roles=("push button",))
        ask = wait_for("the question to restart", lambda: next(
            (w for w in windows(self.app) if role(w) == "alert"), None), 15)
        self.press(ask, None, roles=("push button",), key="enter", pred=lambda n: n.name in ("Yes", "&Yes", "Ja"))
        self.lang = "de"
        self.figures["start-to-window (restart in German)"] = self.program.wait_restart()
        wait_node(self.program.main(), "the German toolbar", 15, roles=("push button",), name="Neue Nachricht")
        self.check_no_dutch("main window in German")
        self.still_there("after switching to German")

    def step_sweep(self):
        """Every window and dialog page in the four languages: saved as pictures, and in French, English
        and German without a Dutch text anywhere in the accessibility tree."""
        tr = self.dutch.tr
        for lang in ("de", "fr", "en", "nl"):
            self.lang = lang
            self.program.quit()
            self.program.start(["--lang", lang])
            main = self.program.main()
            self.look(main, "main")
            self.press(main, tr("Accounts beheren", lang), roles=("push button",))
            acc = window(self.app, tr("Accounts beheren", lang), 15)
            for i, tab in enumerate(("Algemeen", "Inkomend", "Uitgaand", "Handtekening", "Mappen")):
                self.press(acc, tr(tab, lang), roles=("page tab",))
                self.look(acc, "accounts-%d" % (i + 1))
            self.press(acc, tr("Sluiten", lang), roles=("push button",))
            window_gone(self.app, acc.name)
            self.press(main, tr("Instellingen", lang), roles=("push button",))
            sett = window(self.app, tr("Instellingen", lang), 15)
            for i, page in enumerate(("Uiterlijk", "Lezen", "Opstellen", "Synchronisatie", "Algemeen")):
                self.press(sett, tr(page, lang), roles=("push button",))
                time.sleep(0.2)
                self.look(sett, "settings-%d" % (i + 1))
            self.press(sett, tr("Annuleren", lang), roles=("push button",))
            window_gone(self.app, sett.name)
            self.press(main, tr("Adresboek", lang), roles=("push button",))
            book = window(self.app, tr("Adresboek", lang), 15)
            self.look(book, "addressbook")
            self.keys.press("esc")
            window_gone(self.app, book.name)
            self.press(main, None, roles=("push button",), pred=lambda n: n.description.startswith(
                tr("Nieuw bericht (Ctrl+N)", lang)))
            comp = window(self.app, tr("[geen onderwerp] - Nieuwe e-mail", lang), 15)
            self.look(comp, "compose")

    def step_sweep_checked(self):
        self.step_sweep()
        if self.defects:
            raise StepFailed("; ".join(self.defects))

    def look(self, win, name):
        """Checks win for Dutch texts (outside the Dutch interface) and saves its picture."""
        time.sleep(0.15)  # painted
        if self.lang != "nl":
            found = self.dutch.find_in(win)
            if found:
                self.defects.append("%s %s: Dutch texts %r" % (self.lang, name, sorted(set(t for _, t in found))[:10]))
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            b = win.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            screen.save_png(os.path.join(self.args.shots, "%s-%s.png" % (name, self.lang)),
                            (b.x, b.y, b.width, b.height))

    def still_there(self, when):
        for s in (PLAIN_SUBJECT, POP_SUBJECT):
            if s == PLAIN_SUBJECT:
                continue  # moved to Archive
            self.row(s, 20)
        accounts = subprocess.run([os.path.join(self.args.build, "tovanmail-cli"), "account", "list",
                                   self.current_db()], capture_output=True, text=True).stdout
        for u in ("imap", "pop"):
            if self.prefix + u + "@tovan.test" not in accounts and self.prefix + u not in accounts:
                raise StepFailed("the account %s is gone %s: %r" % (self.prefix + u, when, accounts))

    def current_db(self):
        moved = os.path.join(self.home, "moved-data", "tovanmail.db")
        return moved if os.path.exists(moved) else os.path.join(self.home, "data", "TovanMailPro", "tovanmail.db")

    def t(self, english):
        return {"de": {"Settings": "Einstellungen", "General": "Allgemein", "Change data folder…": "Datenordner ändern…"}}.get(self.lang, {}).get(english, english)

    def run(self):
        self.lang = "en"
        seed_mail(self.servers, self.prefix, self.pixels.port)
        steps = [("first start, welcome", self.step_first_start), ("two accounts", self.step_accounts),
                 ("sync", self.step_sync), ("plain and HTML message", self.step_messages),
                 ("reply with an attachment, sent", self.step_reply),
                 ("flag, move, delete", self.step_flag_move_delete), ("search", self.step_search),
                 ("move the data folder, restart", self.step_move_data),
                 ("switch language, restart", self.step_language)]
        if self.args.sweep:
            steps.append(("every window in four languages", self.step_sweep_checked))
        mode = "keyboard only" if self.hands.keyboard_only else "pointer"
        t0 = time.time()
        try:
            for i, (name, step) in enumerate(steps, 1):
                s0 = time.time()
                try:
                    step()
                except (StepFailed, OSError, imaplib.IMAP4.error) as e:
                    print("FAILED (%s run) at step %d, %s: %s" % (mode, i, name, e))
                    self.dump_on_failure()
                    return 1
                print("step %d ok: %s (%.1f s)" % (i, name, time.time() - s0), flush=True)
            self.figures["memory at the end"] = self.program.memory()
            print("%s run: all %d steps passed in %.1f s" % (mode, len(steps), time.time() - t0))
            for k, v in self.figures.items():
                if k.startswith("memory"):
                    print("  %s (PSS): main process %.0f MB, %d web engine process(es) %.0f MB" % (k, v[0], v[2], v[1]))
                else:
                    print("  %s: %.2f s" % (k, v))
            for n in self.notes:
                print("  " + n)
            return 0
        finally:
            self.program.quit()
            if not os.environ.get("TOVAN_E2E_KEEP"):
                shutil.rmtree(self.home, ignore_errors=True)

    def dump_on_failure(self):
        try:
            print("  open windows:", [(role(w), w.name) for w in windows(self.app)])
            if os.environ.get("TOVAN_E2E_DUMP"):
                for w in windows(self.app):
                    print("   ", [(role(n), n.name) for n in nodes(w) if showing(n) and n.name][:60])
            f = focused(self.app)
            print("  focus on:", role(f) if f else None, repr(f.name) if f else None)
        except Exception as e:
            print("  (the tree could not be read: %s)" % e)
        try:
            self.program.err.flush()
            print("  program's standard error (end):", open(self.program.err.name).read()[-1500:])
        except OSError:
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--servers", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--keyboard", action="store_true")
    ap.add_argument("--shots")
    ap.add_argument("--sweep", action="store_true")
    return Path(ap.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
