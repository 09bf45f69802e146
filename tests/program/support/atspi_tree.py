"""What the AT-SPI scripts share: finding the program on the accessibility bus and walking its tree."""
import time

import pyatspi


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
