"""The X screen saved as a PNG (Xlib's XGetImage, written with zlib: no image library needed)."""
import struct
import zlib

from Xlib import X, display


def save_png(path, box=None):
    """Saves the screen, or the part box = (x, y, width, height) of it, to path."""
    d = display.Display()
    root = d.screen().root
    geo = root.get_geometry()
    x, y, w, h = box or (0, 0, geo.width, geo.height)
    x, y = max(0, x), max(0, y)
    w, h = min(w, geo.width - x), min(h, geo.height - y)
    raw = root.get_image(x, y, w, h, X.ZPixmap, 0xffffffff).data  # BGRX rows
    d.close()
    rows = bytearray()
    for r in range(h):
        line = raw[r * w * 4:(r + 1) * w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows += b"\0" + rgb

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
