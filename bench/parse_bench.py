#!/usr/bin/python3
"""ParseRawMail against CPython's email package (policy.default) on the same files, same run.

Runs over the corpus's messages and over 10 000 generated messages, prints MB/s, messages/s,
the ratio to CPython, and the resident memory after the first and the last round.
"""
import argparse
import base64
import email
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from email import policy
from email.utils import format_datetime, formataddr
import datetime


def corpus_messages(root):
    paths = []
    for dirpath, _, files in os.walk(root):
        for name in files:
            ext = os.path.splitext(name)[1]
            full = os.path.join(dirpath, name)
            if ext in ('.eml', '.msg', '.raw'):
                paths.append(full)
            elif ext == '.txt' and '_decoded' not in name and (
                    name.startswith('msg_') or '/emails' in dirpath or '/messages' in dirpath
                    or '/smime' in dirpath):
                paths.append(full)
    return sorted(paths)


WORDS = ('the meeting report invoice project update please find attached regards thanks '
         'schedule budget quarter review draft final version agenda customer order delivery '
         'vergadering factuur bijlage groeten réunion facture pièce jointe Grüße Rechnung Anhang').split()
NAMES = ['Anna de Vries', 'Jürgen Müller', 'Émilie Dubois', 'Bob Smith', 'Li Wei', 'Søren Kierkegaard',
         'Maria García', 'Jan Jansen', 'Zoë Peeters', 'Ahmed Benali']


def text(rng, words):
    lines, line = [], []
    for _ in range(words):
        line.append(rng.choice(WORDS))
        if len(line) > rng.randint(8, 14):
            lines.append(' '.join(line))
            line = []
            if rng.random() < 0.15:
                lines.append('')
    lines.append(' '.join(line))
    return '\n'.join(lines)


def addr(rng, i):
    name = rng.choice(NAMES)
    return formataddr((name, 'user%d@example%d.org' % (i, rng.randint(1, 50))))


def generate(folder, count, seed=20261231):
    rng = random.Random(seed)
    paths = []
    blob = bytes(rng.getrandbits(8) for _ in range(256 * 1024))
    start = datetime.datetime(2025, 1, 1, tzinfo=datetime.timezone.utc)
    for i in range(count):
        msg = email.message.EmailMessage(policy=policy.SMTP)
        msg['From'] = addr(rng, i)
        msg['To'] = ', '.join(addr(rng, i + k) for k in range(rng.randint(1, 4)))
        if rng.random() < 0.3:
            msg['Cc'] = addr(rng, i + 7)
        msg['Subject'] = ' '.join(rng.choice(WORDS) for _ in range(rng.randint(3, 9)))
        msg['Date'] = format_datetime(start + datetime.timedelta(minutes=17 * i))
        msg['Message-ID'] = '<%d.%d@example.org>' % (i, rng.randint(0, 1 << 30))
        if rng.random() < 0.4:
            msg['In-Reply-To'] = '<%d.0@example.org>' % (i - 1)
            msg['References'] = ' '.join('<%d.0@example.org>' % k for k in range(max(0, i - 5), i))
        for k in range(rng.randint(3, 12)):  # the Received and X- lines real mail carries
            msg['X-Trace-%d' % k] = 'by mx%d.example.net with ESMTPS id %x' % (k, rng.getrandbits(48))
        body = text(rng, rng.randint(40, 900))
        kind = rng.random()
        charset = rng.choice(['utf-8', 'utf-8', 'iso-8859-1'])
        try:
            body.encode(charset)
        except UnicodeEncodeError:
            charset = 'utf-8'
        msg.set_content(body, charset=charset, cte=rng.choice(['quoted-printable', '8bit', 'base64']) if charset == 'utf-8' else 'quoted-printable')
        if kind > 0.45:
            html = '<html><head><style>p{margin:0}</style></head><body>' + ''.join(
                '<p>%s</p>' % p for p in body.split('\n')) + '</body></html>'
            msg.add_alternative(html, subtype='html')
        if kind > 0.8:
            size = rng.choice([2000, 8000, 30000, 90000])
            off = rng.randint(0, len(blob) - size)
            ext, maintype, subtype = rng.choice([('pdf', 'application', 'pdf'), ('png', 'image', 'png'),
                                                 ('docx', 'application', 'octet-stream')])
            msg.add_attachment(blob[off:off + size], maintype=maintype, subtype=subtype,
                               filename='%s %d.%s' % (rng.choice(WORDS), i, ext))
        path = os.path.join(folder, '%05d.eml' % i)
        with open(path, 'wb') as f:
            f.write(msg.as_bytes())
        paths.append(path)
    return paths


def peer_parse(raw):
    """The fields ParseRawMail fills, through CPython's email package."""
    msg = email.message_from_bytes(raw, policy=policy.default)
    out = {}
    for name in ('subject', 'from', 'to', 'cc', 'bcc', 'reply-to', 'message-id', 'in-reply-to',
                 'references', 'x-priority', 'importance'):
        try:
            out[name] = str(msg[name] or '')
        except Exception:
            out[name] = ''
    try:
        d = msg['date']
        out['date'] = d.datetime if d is not None else None
    except Exception:
        out['date'] = None
    try:
        f = msg['from']
        if f is not None and f.addresses:
            out['from_name'], out['from_addr'] = f.addresses[0].display_name, f.addresses[0].addr_spec
    except Exception:
        pass
    text, html, atts = [], [], []
    for part in msg.walk():
        if part.is_multipart():
            continue
        try:
            ctype = part.get_content_type()
            name = part.get_filename()
            disp = part.get_content_disposition()
            if ctype in ('text/plain', 'text/html') and not name and disp != 'attachment':
                (html if ctype == 'text/html' else text).append(part.get_content())
            else:
                atts.append((name, ctype, str(part['content-id'] or ''), part.get_payload(decode=True)))
        except Exception:
            pass
    out['text'], out['html'], out['attachments'] = '\r\n'.join(text), '<hr>'.join(html), atts
    return out


def run_peer(list_file, rounds):
    paths = [l.rstrip('\n') for l in open(list_file) if l.strip()]
    best, rss_first, total, checksum = None, 0, 0, 0
    for r in range(rounds):
        seconds, total = 0.0, 0
        for p in paths:
            with open(p, 'rb') as f:
                raw = f.read()
            total += len(raw)
            t0 = time.perf_counter()
            try:
                m = peer_parse(raw)
                checksum += len(m['text']) + len(m['html']) + len(m['attachments'])
            except Exception:
                pass
            seconds += time.perf_counter() - t0
        best = seconds if best is None else min(best, seconds)
        if r == 0:
            rss_first = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(len(paths), total, '%.6f' % best, rss_first, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, checksum)


def measure(cmd):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.split()
    files, size, seconds, rss1, rss2 = int(out[0]), int(out[1]), float(out[2]), int(out[3]), int(out[4])
    return files, size, seconds, rss1, rss2


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--bench')
    ap.add_argument('--corpus')
    ap.add_argument('--generated', type=int, default=10000)
    ap.add_argument('--peer', nargs=2, metavar=('LIST', 'ROUNDS'))
    a = ap.parse_args()
    if a.peer:
        run_peer(a.peer[0], int(a.peer[1]))
        return
    work = tempfile.mkdtemp(prefix='tovan-bench-')
    try:
        sets = []
        if a.corpus and os.path.isdir(a.corpus):
            sets.append(('corpus', corpus_messages(a.corpus), 5, 3))
        else:
            print('the corpus folder %s is missing: only generated messages are measured' % a.corpus,
                  file=sys.stderr)
        gen_dir = os.path.join(work, 'generated')
        os.mkdir(gen_dir)
        sets.append(('generated', generate(gen_dir, a.generated), 3, 2))
        print('%-10s %6s %8s | %9s %9s | %9s %9s | %10s | %s' % (
            'set', 'files', 'MB', 'ours MB/s', 'msgs/s', 'py MB/s', 'msgs/s', 'x CPython',
            'max RSS KB ours first->last round, CPython first->last'))
        for name, paths, ours_rounds, py_rounds in sets:
            list_file = os.path.join(work, name + '.list')
            with open(list_file, 'w') as f:
                f.write('\n'.join(paths) + '\n')
            n, size, s_ours, o1, o2 = measure([a.bench, str(ours_rounds), list_file])
            _, _, s_py, p1, p2 = measure([sys.executable, __file__, '--peer', list_file, str(py_rounds)])
            mb = size / 1e6
            # Same files on both sides, so the ratio of MB/s and of messages/s is one number.
            print('%-10s %6d %8.1f | %9.1f %9.0f | %9.1f %9.0f | %9.1fx | %d->%d, %d->%d' % (
                name, n, mb, mb / s_ours, n / s_ours, mb / s_py, n / s_py, s_py / s_ours, o1, o2, p1, p2))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
