#!/usr/bin/python3
"""A stand-in OAuth 2.0 authorization server for the tests, over HTTPS on 127.0.0.1.

  oauth_server.py PORT CERT KEY PIDFILE

/authorize   the authorization-code grant with PKCE (S256 only); it signs in the login_hint
             user at once and redirects to the loopback redirect_uri with code and state.
/token       authorization_code (PKCE verifier checked, code used once) and refresh_token grants.
/introspect  RFC 7662 for Dovecot's oauth2 passdb: {"active": ..., "username": ...}.
/test/grant  tokens for a user without the browser step (user, expires_in), for engine tests.
/test/revoke ends a refresh token (refresh_token) and the access tokens it gave.
/test/moved  answers every POST with a 307 to a plain-HTTP address (a token endpoint gone astray).
/test/log    the requests the token endpoint saw (grant type and refresh token), one per line.
"""
import base64
import hashlib
import json
import os
import secrets
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
CODES = {}     # code -> {user, challenge, redirect_uri, client_id, scope}
ACCESS = {}    # access token -> {user, expires, refresh}
REFRESH = {}   # refresh token -> {user, client_id, scope}
TOKEN_LOG = []
DEFAULT_TTL = 3600


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def new_tokens(user, client_id, scope, ttl, refresh=None):
    access = "at-" + secrets.token_urlsafe(24)
    if refresh is None:
        refresh = "rt-" + secrets.token_urlsafe(24)
        REFRESH[refresh] = {"user": user, "client_id": client_id, "scope": scope}
    ACCESS[access] = {"user": user, "expires": time.time() + ttl, "refresh": refresh}
    return {"access_token": access, "token_type": "Bearer", "expires_in": ttl, "refresh_token": refresh,
            "scope": scope}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # keep tokens out of any log
        pass

    def reply(self, code, body, headers=None):
        data = json.dumps(body).encode() if isinstance(body, (dict, list)) else body.encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json" if isinstance(body, (dict, list)) else "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def form(self):
        n = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(n).decode("utf-8", "replace") if n else ""
        return {k: v[0] for k, v in urllib.parse.parse_qs(raw, keep_blank_values=True).items()}

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == "/authorize":
            return self.authorize(q)
        if url.path == "/test/log":
            with LOCK:
                return self.reply(200, "\n".join(TOKEN_LOG))
        self.reply(404, {"error": "not_found"})

    def authorize(self, q):
        redirect = q.get("redirect_uri", "")
        if q.get("response_type") != "code" or not q.get("client_id") or not q.get("state"):
            return self.reply(400, {"error": "invalid_request"})
        if q.get("code_challenge_method") != "S256" or len(q.get("code_challenge", "")) != 43:
            return self.reply(400, {"error": "invalid_request", "error_description": "PKCE S256 required"})
        if not redirect.startswith("http://127.0.0.1:"):
            return self.reply(400, {"error": "invalid_request", "error_description": "loopback redirect required"})
        code = "code-" + secrets.token_urlsafe(16)
        with LOCK:
            CODES[code] = {"user": q.get("login_hint", ""), "challenge": q["code_challenge"],
                           "redirect_uri": redirect, "client_id": q["client_id"], "scope": q.get("scope", "")}
        sep = "&" if "?" in redirect else "?"
        target = redirect + sep + urllib.parse.urlencode({"code": code, "state": q["state"]})
        self.reply(302, "", {"Location": target})

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        f = self.form()
        with LOCK:
            if path == "/token":
                return self.token(f)
            if path == "/introspect":
                t = ACCESS.get(f.get("token", ""))
                if not t or t["expires"] < time.time() or t["refresh"] not in REFRESH:
                    return self.reply(200, {"active": False})
                return self.reply(200, {"active": True, "username": t["user"], "scope": "mail"})
            if path == "/test/grant":
                ttl = int(f.get("expires_in", DEFAULT_TTL))
                return self.reply(200, new_tokens(f.get("user", ""), "test", "mail", ttl))
            if path == "/test/moved":
                return self.reply(307, "", {"Location": "http://127.0.0.1:9/token"})
            if path == "/test/revoke":
                REFRESH.pop(f.get("refresh_token", ""), None)
                return self.reply(200, {})
        self.reply(404, {"error": "not_found"})

    def token(self, f):
        grant = f.get("grant_type", "")
        TOKEN_LOG.append(grant + " " + f.get("refresh_token", ""))
        if grant == "authorization_code":
            c = CODES.pop(f.get("code", ""), None)  # a code works once
            if not c or c["client_id"] != f.get("client_id") or c["redirect_uri"] != f.get("redirect_uri"):
                return self.reply(400, {"error": "invalid_grant"})
            if challenge_of(f.get("code_verifier", "")) != c["challenge"]:
                return self.reply(400, {"error": "invalid_grant", "error_description": "PKCE verifier mismatch"})
            return self.reply(200, new_tokens(c["user"], c["client_id"], c["scope"], DEFAULT_TTL))
        if grant == "refresh_token":
            r = REFRESH.get(f.get("refresh_token", ""))
            if not r:
                return self.reply(400, {"error": "invalid_grant", "error_description": "refresh token revoked"})
            out = new_tokens(r["user"], r["client_id"], r["scope"], DEFAULT_TTL, f["refresh_token"])
            return self.reply(200, out)
        self.reply(400, {"error": "unsupported_grant_type"})


def main():
    port, cert, key, pidfile = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    with open(pidfile, "w") as p:
        p.write(str(os.getpid()))
    server.serve_forever()


if __name__ == "__main__":
    main()
