#!/usr/bin/python3
"""Resynchronisation and push, against the private Dovecot and Postfix of tests/servers.

1. One folder of N messages (100 000 unless told) synchronised again by `tovanmail-cli sync
   --mode folder` into two stores in the same run: one that kept its folder's mod-sequence (the
   CONDSTORE / QRESYNC path) and one whose mod-sequence row is cleared before every run (the full
   comparison: every UID and every message's flags), each with nothing changed and after another
   client changed the flags of 10 messages. Prints the medians and their ratios.
2. Push latency: `tovanmail-cli watch` runs while messages are delivered through Postfix
   submission one after the other; for each, the time from the end of the SMTP transaction to the
   line watch prints for it. Prints the distribution.

Needs root (the test servers).

    resync_bench.py --cli build/tovanmail-cli [--messages 100000] [--rounds 5] [--deliveries 20]
"""
import argparse
import imaplib
import os
import random
import select
import smtplib
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

from sync_bench import HERE, SERVERS, state_of

USER = "rsbench"


def seed(state, count):
    """Small messages straight into the Maildir, a third of them unread."""
    home = os.path.join(state["TOVAN_SERVERS_DIR"], "mail", USER)
    st = os.stat(home)
    maildir = os.path.join(home, "Maildir")
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub), exist_ok=True)
    for i in range(count):
        name = os.path.join(maildir, "cur", f"{1700000000 + i}.rs{i:06d}.tovan:2,{'S' if i % 3 else ''}")
        with open(name, "w") as f:
            f.write(f"From: Sender {i % 97} <s{i % 97}@example.org>\nTo: {USER}@tovan.test\n"
                    f"Subject: message {i}\nDate: Mon, 04 Mar 2024 10:{i % 60:02d}:00 +0100\n"
                    f"Message-ID: <rs{i}@example.org>\n\nBody {i}\n")
    for root, dirs, files in os.walk(maildir):
        for n in dirs + files:
            os.chown(os.path.join(root, n), st.st_uid, st.st_gid)
    os.chown(maildir, st.st_uid, st.st_gid)


class Store:
    def __init__(self, cli, work, state, name):
        self.cli, self.name = cli, name
        self.home = os.path.join(work, name)
        os.makedirs(self.home)
        self.db = os.path.join(self.home, "tovanmail.db")
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.home + "/data",
                        XDG_CONFIG_HOME=self.home + "/config", XDG_RUNTIME_DIR=self.home,
                        DBUS_SESSION_BUS_ADDRESS="", SSL_CERT_FILE=state["TOVAN_CA_FILE"])
        self.run("account", "add", self.db, "--name", "Bench", "--email", f"{USER}@tovan.test", "--proto", "imap",
                 "--in-host", "localhost", "--in-port", state["TOVAN_IMAP_PORT"], "--in-security", "starttls",
                 "--in-user", USER, stdin=f"pw-{USER}\n\n")
        self.run("settings", "set", self.db, "sync.maxfirst", "0")

    def run(self, *args, stdin=None):
        return subprocess.run([self.cli, *args], env=self.env, input=stdin, text=True, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    def sync(self, full, profile=None):
        if full:  # the folder's mod-sequence forgotten: the run compares every UID and flag
            self.run("settings", "set", self.db, "sync.modseq.1", "")
        t = time.perf_counter()
        if profile:  # under perf record, into the file named
            subprocess.run(["perf", "record", "-q", "-g", "-o", profile, self.cli, "sync", self.db, "--mode", "folder",
                            "--account", "1", "--path", "INBOX"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            self.run("sync", self.db, "--mode", "folder", "--account", "1", "--path", "INBOX")
        return time.perf_counter() - t


def other_client(state):
    c = imaplib.IMAP4("localhost", int(state["TOVAN_IMAP_PORT"]))
    c.starttls(ssl.create_default_context(cafile=state["TOVAN_CA_FILE"]))
    c.login(USER, f"pw-{USER}")
    c.select("INBOX")
    return c


def change_flags(state, rng, count, n=10):
    c = other_client(state)
    for uid in rng.sample(range(1, count + 1), n):
        c.uid("STORE", str(uid), "+FLAGS.SILENT" if rng.random() < 0.5 else "-FLAGS.SILENT", "(\\Flagged)")
    c.logout()


def resync(args, state, work):
    seed(state, args.messages)
    subprocess.run(["doveadm", "-c", os.path.join(state["TOVAN_SERVERS_DIR"], "dovecot", "dovecot.conf"), "fetch",
                    "-u", USER, "flags", "mailbox", "INBOX", "all"], check=True, stdout=subprocess.DEVNULL)
    inc, full = Store(args.cli, work, state, "incremental"), Store(args.cli, work, state, "full")
    for s in (inc, full):
        t = time.perf_counter()
        s.sync(False)
        print(f"  first run into {s.name:<12} {time.perf_counter() - t:7.2f} s")
    rng = random.Random(31)
    times = {k: [] for k in ("inc-none", "full-none", "inc-10", "full-10", "fixed", "select")}
    for r in range(args.rounds):
        # What every run pays before the folder: process start, store, login and LIST.
        t = time.perf_counter()
        inc.run("sync", inc.db, "--mode", "folder", "--account", "1", "--path", "No such folder")
        times["fixed"].append(time.perf_counter() - t)
        # The server's own share: a bare SELECT of the folder by another client (imaplib).
        c = imaplib.IMAP4("localhost", int(state["TOVAN_IMAP_PORT"]))
        c.starttls(ssl.create_default_context(cafile=state["TOVAN_CA_FILE"]))
        c.login(USER, f"pw-{USER}")
        t = time.perf_counter()
        c.select("INBOX")
        times["select"].append(time.perf_counter() - t)
        c.logout()
        order = [(inc, False, "inc"), (full, True, "full")]
        if r % 2:
            order.reverse()
        for s, f, k in order:
            times[k + "-none"].append(s.sync(f))
        change_flags(state, rng, args.messages)
        for s, f, k in order:
            times[k + "-10"].append(s.sync(f, args.profile if k == "inc" and r == 0 else None))
    med = {k: statistics.median(v) for k, v in times.items()}
    print(f"folder of {args.messages} messages, medians of {args.rounds} runs (whole process: start, login, run)")
    print(f"  a run that finds no such folder (start, store, login, LIST): {med['fixed']:.3f} s")
    print(f"  a bare SELECT of the folder by another client (the server's share): {med['select']:.3f} s")
    for what in ("none", "10"):
        label = "nothing changed" if what == "none" else "10 flags changed by another client"
        print(f"  {label:<36} mod-sequence {med['inc-' + what]:7.3f} s   full comparison "
              f"{med['full-' + what]:7.3f} s   ratio {med['full-' + what] / med['inc-' + what]:6.1f} x")
    return med


def push(args, state, work):
    s = Store(args.cli, work, state, "push")
    s.sync(False)
    out = open(os.path.join(s.home, "watch.out"), "w")
    p = subprocess.Popen([args.cli, "watch", s.db], env=s.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, bufsize=1)
    try:
        deadline = time.time() + 20
        while time.time() < deadline:
            r, _, _ = select.select([p.stderr], [], [], 1)
            if r and "push active" in p.stderr.readline():
                break
        else:
            sys.exit("watch did not report push active")
        lat = []
        ctx = ssl.create_default_context(cafile=state["TOVAN_CA_FILE"])
        for i in range(args.deliveries):
            subject = f"push {i} {random.random():.6f}"
            with smtplib.SMTP("localhost", int(state["TOVAN_SUBMISSION_PORT"])) as m:
                m.starttls(context=ctx)
                m.login(USER, f"pw-{USER}")
                m.sendmail(f"{USER}@tovan.test", [f"{USER}@tovan.test"],
                           f"From: {USER}@tovan.test\r\nTo: {USER}@tovan.test\r\nSubject: {subject}\r\n"
                           f"Message-ID: <push{i}.{time.time()}@tovan.test>\r\n\r\nhello\r\n")
                sent = time.perf_counter()
            got = None
            while got is None:
                r, _, _ = select.select([p.stdout], [], [], 15)
                if not r:
                    sys.exit(f"no line for {subject!r} within 15 s")
                line = p.stdout.readline()
                out.write(line)
                if line.rstrip("\n").endswith("\t" + subject):
                    got = time.perf_counter()
            lat.append(got - sent)
            time.sleep(0.3)
        lat.sort()
        q = lambda f: lat[min(len(lat) - 1, int(f * len(lat)))]
        print(f"push latency, Postfix submission to the line printed by watch, {len(lat)} deliveries:")
        print(f"  min {lat[0]:.3f} s   median {statistics.median(lat):.3f} s   p90 {q(0.9):.3f} s   max {lat[-1]:.3f} s")
        print("  all: " + " ".join(f"{x:.2f}" for x in lat))
    finally:
        p.terminate()
        p.wait(10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--messages", type=int, default=100000)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--deliveries", type=int, default=20)
    ap.add_argument("--no-resync", action="store_true")
    ap.add_argument("--no-push", action="store_true")
    ap.add_argument("--profile", help="perf record the first incremental run after 10 changes into this file")
    args = ap.parse_args()
    args.cli = os.path.abspath(args.cli)
    work = tempfile.mkdtemp(prefix="tovan-resyncbench.")
    state_file = os.path.join(work, "servers.env")
    subprocess.run([os.path.join(SERVERS, "start.sh"), state_file, USER], check=True, stdout=subprocess.DEVNULL)
    try:
        state = state_of(state_file)
        if not args.no_resync:
            resync(args, state, work)
        if not args.no_push:
            push(args, state, work)
    finally:
        subprocess.run([os.path.join(SERVERS, "stop.sh"), state_file], stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
