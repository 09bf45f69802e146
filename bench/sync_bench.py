#!/usr/bin/python3
"""Initial and no-change synchronisation of one large IMAP mailbox from the private Dovecot of
tests/servers, by `tovanmail-cli sync` into an empty store and by mbsync into a Maildir, side by
side in the same run: on loopback and through delay_proxy.py (20 ms round trip). mbsync runs twice,
with `FSync no` and with its default (a flush per message). Prints wall time, CPU time and peak
memory of each whole process, and the ratios. Needs root (the test servers).

    sync_bench.py --cli build/tovanmail-cli --measure build/bench/bench_run_measured
                  [--messages 10000] [--delay-ms 10] [--rounds 1] [--no-peers] [--no-proxy]
                  [--baseline OTHER-CLI]

With --rounds N every tool syncs N times in turn into fresh stores, and the medians are compared.
--baseline adds another build of tovanmail-cli (an earlier commit, say) as one more peer.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVERS = os.path.join(HERE, "..", "tests", "servers")
USER = "bench"


def state_of(path):
    out = {}
    for line in open(path):
        k, _, v = line.strip().partition("=")
        out[k] = v.strip('"')
    return out


def make_message(rng, i):
    """A message of realistic make: mostly a few KB of text and HTML, some with attachments."""
    words = ["vergadering", "offerte", "planning", "factuur", "project", "rapport", "overleg", "levering",
             "contract", "budget", "agenda", "notulen", "status", "ontwerp", "review", "test"]
    subject = " ".join(rng.choice(words) for _ in range(rng.randint(2, 7))) + f" #{i}"
    para = lambda n: " ".join(rng.choice(words) for _ in range(n))
    text = "\n\n".join(para(rng.randint(20, 120)) for _ in range(rng.randint(1, 12)))
    day = 1 + i % 28
    head = (f"From: Afzender {i % 97} <sender{i % 97}@example.org>\nTo: Bench <bench@tovan.test>\n"
            f"Subject: {subject}\nDate: {['Mon','Tue','Wed','Thu','Fri'][i % 5]}, {day:02d} Mar 2024 "
            f"{i % 24:02d}:{i % 60:02d}:00 +0100\nMessage-ID: <bench{i}@example.org>\nMIME-Version: 1.0\n")
    roll = rng.random()
    if roll < 0.7:
        return head + "Content-Type: text/plain; charset=utf-8\n\n" + text + "\n"
    b = f"b{i}"
    body = (head + f'Content-Type: multipart/mixed; boundary="{b}"\n\n--{b}\n'
            f'Content-Type: multipart/alternative; boundary="a{b}"\n\n--a{b}\n'
            "Content-Type: text/plain; charset=utf-8\n\n" + text + f"\n--a{b}\n"
            "Content-Type: text/html; charset=utf-8\n\n<html><body><p>" + text.replace("\n\n", "</p><p>") +
            f"</p></body></html>\n--a{b}--\n")
    if roll > 0.97:  # an attachment: usually a few hundred KB, now and then several MB
        size = rng.randint(100_000, 600_000) if roll < 0.997 else rng.randint(3_000_000, 6_000_000)
        blob = os.urandom(size)
        import base64
        enc = base64.encodebytes(blob).decode()
        body += (f"--{b}\nContent-Type: application/pdf; name=\"bijlage{i}.pdf\"\n"
                 f"Content-Disposition: attachment; filename=\"bijlage{i}.pdf\"\n"
                 f"Content-Transfer-Encoding: base64\n\n{enc}")
    return body + f"--{b}--\n"


def seed(state, count):
    home = os.path.join(state["TOVAN_SERVERS_DIR"], "mail", USER)
    st = os.stat(home)
    maildir = os.path.join(home, "Maildir")
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub), exist_ok=True)
    rng = random.Random(8)
    total = 0
    for i in range(count):
        data = make_message(rng, i).encode()
        total += len(data)
        name = os.path.join(maildir, "cur", f"{1700000000 + i}.bench{i:06d}.tovan:2,{'S' if i % 3 else ''}")
        with open(name, "wb") as f:
            f.write(data)
    for root, dirs, files in os.walk(maildir):
        for n in dirs + files:
            os.chown(os.path.join(root, n), st.st_uid, st.st_gid)
    os.chown(maildir, st.st_uid, st.st_gid)
    return total


MEASURE = None  # the launcher that reports a command's own figures (bench/RunMeasured.cpp)


def measure(cmd, env=None):
    """Wall time, CPU time (user + system) and peak resident memory of one whole process."""
    # Every run starts with nothing dirty waiting for the disk: otherwise the seeding or the run
    # before would be written back in the middle of this one.
    os.sync()
    with tempfile.NamedTemporaryFile("r") as result:
        p = subprocess.run([MEASURE, result.name, *cmd], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if p.returncode != 0:
            sys.exit(f"failed: {' '.join(cmd)}\n{p.stdout.decode(errors='replace')}")
        wall, cpu, rss, written = result.read().split()
    return {"wall": float(wall), "cpu": float(cpu), "rss": int(rss) / 1024.0, "written": int(written),
            "out": p.stdout}


class Ours:
    name = "tovanmail-cli sync"

    def __init__(self, cli, work, state, port, name=None):
        if name:
            self.name = name
        self.cli, self.home = cli, os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)
        self.db = os.path.join(work, "tovanmail.db")
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.home + "/data",
                        XDG_CONFIG_HOME=self.home + "/config", XDG_RUNTIME_DIR=self.home,
                        DBUS_SESSION_BUS_ADDRESS="", SSL_CERT_FILE=state["TOVAN_CA_FILE"])
        run = lambda *a, stdin=None: subprocess.run([cli, *a], env=self.env, input=stdin, text=True, check=True,
                                                    stdout=subprocess.DEVNULL)
        run("account", "add", self.db, "--name", "Bench", "--email", "bench@tovan.test", "--proto", "imap",
            "--in-host", "localhost", "--in-port", str(port), "--in-security", "starttls", "--in-user", USER,
            stdin=f"pw-{USER}\n\n")
        run("settings", "set", self.db, "sync.maxfirst", "0")  # everything on the first run

    def sync(self):
        return measure([self.cli, "sync", self.db], self.env)


class Mbsync:
    name = "mbsync"

    def __init__(self, work, state, port, fsync):
        self.name = "mbsync default" if fsync else "mbsync FSync no"
        self.maildir = os.path.join(work, "maildir")
        os.makedirs(self.maildir)
        self.conf = os.path.join(work, "mbsyncrc")
        with open(self.conf, "w") as f:
            # The store writes in WAL mode without a flush per message; mbsync's like is FSync no,
            # its default flushes every message.
            f.write(f"""FSync {"yes" if fsync else "no"}

IMAPAccount bench
Host localhost
Port {port}
User {USER}
Pass pw-{USER}
SSLType STARTTLS
CertificateFile {state["TOVAN_CA_FILE"]}

IMAPStore far
Account bench

MaildirStore near
Path {self.maildir}/
Inbox {self.maildir}/INBOX
SubFolders Verbatim

Channel bench
Far :far:
Near :near:
Patterns *
Create Near
Sync Pull
SyncState *
""")

    def sync(self):
        return measure(["mbsync", "-c", self.conf, "-q", "-a"])


MAILBOX_BYTES = 1  # the seeded mailbox's size, for the bytes written per byte of mail


def row(label, r):
    return (f"  {label:<34} wall {r['wall']:7.2f} s   cpu {r['cpu']:7.2f} s   peak {r['rss']:7.1f} MiB   "
            f"written {r['written'] / 1048576:7.1f} MiB ({r['written'] / MAILBOX_BYTES:4.2f} x mail)")


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2


def compare(title, cli, state, port, work, rounds, peers, baseline=None):
    """Every tool syncs into a fresh store, initial and no change, in turn for each round."""
    print(title)
    runs = {}
    for r in range(rounds):
        tools = [Ours(cli, os.path.join(work, f"ours{r}"), state, port)]
        if baseline:
            tools.append(Ours(baseline, os.path.join(work, f"base{r}"), state, port, "baseline"))
        if peers:
            tools += [Mbsync(os.path.join(work, f"mbno{r}"), state, port, False),
                      Mbsync(os.path.join(work, f"mbyes{r}"), state, port, True)]
        if r % 2:
            tools.reverse()  # alternated, so no tool is always the first after seeding or the busiest moment
        for tool in tools:
            first = tool.sync()
            again = tool.sync()
            runs.setdefault(tool.name, []).append((first, again))
            print(row(tool.name + ", initial", first))
            print(row(tool.name + ", no change", again))
            shutil.rmtree(os.path.dirname(tool.conf if hasattr(tool, "conf") else tool.db), ignore_errors=True)
    med = {name: [{k: median([rr[i][k] for rr in rs]) for k in ("wall", "cpu", "rss", "written")} for i in (0, 1)]
           for name, rs in runs.items()}
    if rounds > 1:
        for name, m in med.items():
            print(row(name + ", initial, median", m[0]))
    o = med[Ours.name]
    for peer in (n for n in med if n != Ours.name):
        m = med[peer]
        for i, what in enumerate(("initial", "no change")):
            print(f"  ratio ours/{peer:<15} {what:<10} wall {o[i]['wall'] / m[i]['wall']:5.2f}   cpu "
                  f"{o[i]['cpu'] / max(m[i]['cpu'], 1e-3):5.2f}   peak {o[i]['rss'] / m[i]['rss']:5.2f}")
    return med


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--measure", required=True, help="the bench_run_measured program")
    ap.add_argument("--messages", type=int, default=10000)
    ap.add_argument("--delay-ms", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=1, help="syncs per tool, alternated; medians compared")
    ap.add_argument("--no-peers", action="store_true", help="only our own sync (no mbsync)")
    ap.add_argument("--no-proxy", action="store_true", help="loopback only")
    ap.add_argument("--baseline", help="another tovanmail-cli to run beside, as one more peer")
    args = ap.parse_args()
    global MEASURE
    MEASURE = os.path.abspath(args.measure)
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    if shutil.which("mbsync") is None:
        sys.exit("mbsync is missing: apt-get install isync")
    work = tempfile.mkdtemp(prefix="tovan-syncbench.")
    state_file = os.path.join(work, "servers.env")
    subprocess.run([os.path.join(SERVERS, "start.sh"), state_file, USER], check=True, stdout=subprocess.DEVNULL)
    proxy = None
    try:
        state = state_of(state_file)
        size = seed(state, args.messages)
        global MAILBOX_BYTES
        MAILBOX_BYTES = size
        print(f"mailbox: {args.messages} messages, {size / 1048576:.0f} MiB")
        # Dovecot builds its index and the files enter the page cache before either peer runs.
        subprocess.run(["doveadm", "-c", os.path.join(state["TOVAN_SERVERS_DIR"], "dovecot", "dovecot.conf"), "fetch",
                        "-u", USER, "text", "mailbox", "INBOX", "all"], check=True, stdout=subprocess.DEVNULL)
        compare("loopback", os.path.abspath(args.cli), state, int(state["TOVAN_IMAP_PORT"]), os.path.join(work, "lo"),
                args.rounds, not args.no_peers, baseline)
        if args.no_proxy:
            return
        import socket
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        proxy = subprocess.Popen([sys.executable, os.path.join(HERE, "delay_proxy.py"), str(port),
                                  state["TOVAN_IMAP_PORT"], str(args.delay_ms)], stdout=subprocess.PIPE)
        proxy.stdout.readline()
        compare(f"through a proxy delaying each direction by {args.delay_ms:g} ms", os.path.abspath(args.cli), state,
                port, os.path.join(work, "proxy"), args.rounds, not args.no_peers, baseline)
    finally:
        if proxy:
            proxy.terminate()
            proxy.wait()
        subprocess.run([os.path.join(SERVERS, "stop.sh"), state_file], stdout=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
