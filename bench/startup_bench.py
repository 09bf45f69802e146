#!/usr/bin/python3
"""Start-up of the desktop program: from exec to the main window's first paint, and the memory of
the main process then, on a store of 100 000 messages in 3 accounts and 300 folders beside the demo
store and an empty store, with the light renderer and with the web view. With the light renderer no
library of the web engine may be mapped into the process: the run fails if one is. Run under an X
server (xvfb-run)."""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pid)], capture_output=True, text=True).stdout.split()
    kids = [int(p) for p in out]
    for k in list(kids):
        kids += descendants(k)
    return kids


# Libraries whose mapping the start-up report names: the web engine, LLVM (software GL), the GL driver.
MAPPED = (("web engine", "libQt6WebEngineCore"), ("LLVM", "libLLVM"), ("GL driver", "/dri/"))
# The web engine's libraries and the program's module for it: none is mapped with the light renderer.
WEB_ENGINE_LIBRARIES = ("libQt6WebEngineCore", "libQt6WebEngineWidgets", "libQt6WebChannel",
                        "libQt6WebEngineQuick", "libtovanmail-webengine")


def mapped_files(pid):
    try:
        with open(f"/proc/{pid}/maps") as f:
            return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
    except OSError:
        return None


def mapped_libraries(files):
    if files is None:
        return "?"
    return ", ".join(name for name, part in MAPPED if any(part in f for f in files)) or "none of them"


def web_engine_files(files):
    return sorted(f for f in files or () if any(lib in os.path.basename(f) for lib in WEB_ENGINE_LIBRARIES))


def run_once(prog, home, web, settle, gl_before=False):
    env = dict(os.environ)
    env.update(HOME=home, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config",
               XDG_RUNTIME_DIR=home + "/run", TOVANMAIL_STARTUP_PROBE="1", QT_QPA_PLATFORM="xcb")
    if web:
        env.pop("TOVANMAIL_NO_WEBVIEW", None)
        if os.geteuid() == 0:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--no-sandbox"
    else:
        env["TOVANMAIL_NO_WEBVIEW"] = "1"
    if gl_before:
        env["QT_XCB_GL_INTEGRATION"] = "xcb_glx"  # the GL driver loaded at the start, as before
    t0 = time.monotonic()
    p = subprocess.Popen([prog], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    shown = None
    for line in p.stderr:
        if "main window shown" in line:
            shown = time.monotonic() - t0
            break
    time.sleep(settle)
    main = pss_kb(p.pid)
    helpers = sum(pss_kb(k) for k in descendants(p.pid))
    files = mapped_files(p.pid)
    libs = (mapped_libraries(files), web_engine_files(files))
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(20)
    except subprocess.TimeoutExpired:
        p.kill()
    return shown, main / 1024, helpers / 1024, libs


def make_home(root, name, cli, args):
    home = os.path.join(root, name)
    os.makedirs(home + "/data/TovanMailPro", exist_ok=True)
    os.makedirs(home + "/run", mode=0o700, exist_ok=True)
    db = home + "/data/TovanMailPro/tovanmail.db"
    if args is not None:
        subprocess.run([cli, "demo-store", db] + args, check=True, stdout=subprocess.DEVNULL)
    return home


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prog", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--messages", type=int, default=100000)
    ap.add_argument("--folders", type=int, default=269)  # beside the demo's own 31: 300 in all
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--settle", type=float, default=2.0)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as root:
        t = time.monotonic()
        big = make_home(root, "big", a.cli, ["--accounts", "3", "--messages", str(a.messages),
                                             "--folders", str(a.folders)])
        print(f"store of {a.messages} messages made in {time.monotonic() - t:.1f} s")
        demo = make_home(root, "demo", a.cli, [])
        empty = make_home(root, "empty", a.cli, None)
        homes = (("empty", empty), ("demo", demo), ("big", big))
        results = {}
        leaked = []
        for web in ("before", False, True):
            for name, home in homes:
                runs = [run_once(a.prog, home, web is True, a.settle, web == "before") for _ in range(a.rounds)]
                if any(r[0] is None for r in runs):
                    print(f"{name}: the window never reported its first paint", file=sys.stderr)
                    return 1
                if web is not True:
                    leaked += [(name, f) for r in runs for f in r[3][1]]
                results[(web, name)] = (statistics.median(r[0] for r in runs),
                                        statistics.median(r[1] for r in runs),
                                        statistics.median(r[2] for r in runs), runs[-1][3][0])
        for web in ("before", False, True):
            kind = "light, GL before" if web == "before" else "web view" if web else "light renderer"
            e = results[(web, "empty")]
            for name, label in (("empty", "empty store:"), ("demo", "demo store: "), ("big", "100k store: ")):
                r = results[(web, name)]
                print(f"{kind:16} {label} {r[0] * 1000:6.0f} ms, main {r[1]:5.0f} MB, web helpers {r[2]:5.0f} MB"
                      + (f";  mapped: {r[3]}" if name == "empty" else
                         f"   (x{r[0] / e[0]:.2f} time, x{r[1] / e[1]:.2f} memory of the empty store)"))
        light, before = results[(False, "big")], results[("before", "big")]
        print(f"light renderer against the GL driver loaded as before (100k store): x{light[0] / before[0]:.2f} time,"
              f" x{light[1] / before[1]:.2f} memory")
        if leaked:
            for name, f in sorted(set(leaked)):
                print(f"light renderer, {name} store: web engine library mapped: {f}", file=sys.stderr)
            return 1
        print("light renderer: no library of the web engine mapped (checked in /proc/PID/maps of every run)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
