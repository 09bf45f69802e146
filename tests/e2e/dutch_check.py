"""Texts of the translation table's Dutch column that must not show in another language's interface."""
import re

from driver import nodes, role, showing, text_of


class DutchTexts:
    def __init__(self, table):
        self.exact, self.phrases = set(), []
        for line in open(table, encoding="utf-8"):
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 4:
                continue
            nl = cols[0].strip()
            # Only texts that differ from every other column and hold a word of their own.
            if nl in (c.strip() for c in cols[1:]) or not re.search(r"[A-Za-zëéèï]{3}", nl) or "%" in nl:
                continue
            self.exact.add(nl)
            if len(nl) >= 16 and " " in nl:
                self.phrases.append(nl)

    def hit(self, text):
        t = (text or "").strip()
        if not t:
            return None
        if t in self.exact:
            return t
        for p in self.phrases:
            if p in t:
                return p
        return None

    def find_in(self, app):
        """[(role, Dutch text)] for every showing node whose name, description or text is Dutch."""
        found = []
        for n in nodes(app):
            try:
                if not showing(n):
                    continue
                for t in (n.name, n.description, text_of(n) if role(n) in ("label", "text") else ""):
                    h = self.hit(t)
                    if h:
                        found.append((role(n), h))
            except Exception:
                continue
        return found
