#!/usr/bin/python3
"""A local stand-in for the Google Translate and DeepL endpoints, for tests.

Usage: fake_translate.py DIR
Listens on 127.0.0.1 on a free port and writes it to DIR/port. Every request is appended to
DIR/requests.jsonl (method, path, query, headers, body). Answers:
  /translate_a/single, /translate_a/t   Google's two formats; the text upper-cased
  <prefix>/v2/translate                  DeepL's format; each text upper-cased
A file DIR/overrides.json may hold a list of one-shot answers, each
{"route": "gtx" | "dict" | "deepl", "status": N, "body": "..."} (or "body_json": ...),
used in order for the next request on that route; {"route": ..., "merge": true} answers a Google
request with all pieces run together into one.
"""
import json
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR = sys.argv[1]
LOCK = threading.Lock()


def take_override(route):
    path = os.path.join(DIR, "overrides.json")
    with LOCK:
        try:
            with open(path) as f:
                items = json.load(f)
        except (OSError, ValueError):
            return None
        for i, item in enumerate(items):
            if item.get("route") == route:
                del items[i]
                with open(path, "w") as f:
                    json.dump(items, f)
                return item
    return None


def log(entry):
    with LOCK, open(os.path.join(DIR, "requests.jsonl"), "a") as f:
        f.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, ctype="application/json; charset=utf-8"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        log({"method": method, "path": url.path, "query": query, "headers": dict(self.headers), "body": body})
        if url.path.endswith("/translate_a/single"):
            route = "gtx"
        elif url.path.endswith("/translate_a/t"):
            route = "dict"
        elif url.path.endswith("/v2/translate"):
            route = "deepl"
        else:
            return self.answer(404, "{}")
        o = take_override(route)
        if o and "status" in o:
            text = o.get("body", "")
            if "body_json" in o:
                text = json.dumps(o["body_json"])
            return self.answer(o["status"], text)
        merge = bool(o and o.get("merge"))
        if route == "deepl":
            form = urllib.parse.parse_qs(body, keep_blank_values=True)
            texts = form.get("text", [])
            return self.answer(200, json.dumps({"translations": [
                {"detected_source_language": "NL", "text": t.upper()} for t in texts]}))
        q = query.get("q", [""])[0].upper()
        if merge:
            q = " ".join(p for p in q.split("\n\n"))
        if route == "gtx":
            return self.answer(200, json.dumps([[[q, query.get("q", [""])[0], None, None]], None, "nl"]))
        return self.answer(200, json.dumps([q]))

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(DIR, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(DIR, "port.tmp"), os.path.join(DIR, "port"))
server.serve_forever()
