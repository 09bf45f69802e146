"""Texts of the translation table's Dutch column that must not show in another language's interface."""
import re

from driver import role, showing, text_of


def nodes(node, list_rows=40):
    """node and everything below it, with at most list_rows rows of a list (a font list has hundreds)."""
    yield node
    try:
        children = list(node) if role(node) != "list" else [node[i] for i in range(min(node.childCount, list_rows))]
    except Exception:
        return
    for child in children:
        if child is not None:
            yield from nodes(child, list_rows)


LANGS = ("nl", "fr", "en", "de")


class DutchTexts:
    def __init__(self, table):
        self.exact, self.phrases, self.rows = set(), [], {}
        for line in open(table, encoding="utf-8"):
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 4:
                continue
            self.rows[cols[0]] = dict(zip(LANGS, cols))
            nl = cols[0].strip()
            # Only texts that differ from every other column and hold a word of their own.
            if nl in (c.strip() for c in cols[1:]) or not re.search(r"[A-Za-zëéèï]{3}", nl) or "%" in nl:
                continue
            self.exact.add(nl)
            if len(nl) >= 16 and " " in nl:
                self.phrases.append(nl)

    def tr(self, dutch, lang):
        """The program's text dutch in lang, as the table gives it."""
        return self.rows[dutch][lang]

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
