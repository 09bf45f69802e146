"""What the AT-SPI scripts share: starting the program on its own accessibility bus, finding it
there and walking its tree."""
import contextlib
import subprocess
import time

import pyatspi


@contextlib.contextmanager
def running_on_bus(argv, env, stderr):
    """The program started from argv on a fresh accessibility bus; both stop when the block ends."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    time.sleep(1)
    app_proc = subprocess.Popen(argv, env=env, stderr=stderr)
    try:
        yield app_proc
    finally:
        app_proc.terminate()
        app_proc.wait(10)
        bus.terminate()


def find_app(names, seconds=15):
    """The application whose name is one of names, or None after seconds."""
    end = time.time() + seconds
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name in names:
                return app
        time.sleep(0.2)
    return None


def nodes(node):
    """node and everything below it."""
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)
