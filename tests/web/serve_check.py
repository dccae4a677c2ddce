#!/usr/bin/env python3
"""The page's server (tools/web_serve.py) against what a phone's network may send it: one table
of requests with the answer each must get, then the connection limits and the start-up errors.

    serve_check.py
"""
import gzip
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, "..", "..", "tools", "web_serve.py")
sys.path.insert(0, os.path.dirname(SERVE))
import web_serve  # noqa: E402

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def make_tree(top):
    """The served folder, with a secret beside it and links that lead out of it."""
    page = os.path.join(top, "page")
    os.makedirs(os.path.join(page, "sub"))
    os.makedirs(os.path.join(page, ".git"))
    os.makedirs(os.path.join(page, "bare"))
    os.makedirs(os.path.join(top, "outside"))
    files = {
        "page/index.html": b"<!doctype html><title>page</title>",
        "page/duel.js": b"var x = 1;\n" * 100,
        "page/duel.wasm": b"\0asm" + bytes(range(256)) * 40,
        "page/sub/index.html": b"sub index",
        "page/bare/readme.txt": b"a file in a folder without an index",
        "page/.env": b"SECRET=1",
        "page/.git/config": b"[core]",
        "outside/secret.txt": b"not for the network",
    }
    for name, data in files.items():
        with open(os.path.join(top, name), "wb") as f:
            f.write(data)
    with open(os.path.join(page, "duel.wasm.gz"), "wb") as f:
        f.write(gzip.compress(files["page/duel.wasm"]))
    # A stale copy: older than the file it stands for, so never sent.
    with open(os.path.join(page, "duel.js.gz"), "wb") as f:
        f.write(gzip.compress(b"stale"))
    old = time.time() - 100
    os.utime(os.path.join(page, "duel.js.gz"), (old, old))
    os.symlink(os.path.join(top, "outside", "secret.txt"), os.path.join(page, "leak.txt"))
    os.symlink(os.path.join(top, "outside"), os.path.join(page, "out"))
    os.symlink("/etc", os.path.join(page, "etc"))
    os.symlink(os.path.join(page, "duel.js"), os.path.join(page, "same.js"))  # inside: fine
    return page, files


def exchange(port, raw, timeout=5.0):
    """Sends raw bytes, returns (status, headers, body) of the answer; status 0 if none."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(raw)
        data = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        except socket.timeout:
            pass
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    try:
        status = int(lines[0].split()[1])
    except (IndexError, ValueError):
        return 0, {}, data
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    return status, headers, body


def get(path, host="127.0.0.1", extra="", method="GET", version="HTTP/1.1"):
    hostline = f"Host: {host}\r\n" if host is not None else ""
    return f"{method} {path} {version}\r\n{hostline}{extra}Connection: close\r\n\r\n".encode("latin-1")


def main():
    top = tempfile.mkdtemp(prefix="duel-serve-")
    page, files = make_tree(top)
    server = web_serve.make_server(page, "127.0.0.1", 0, quiet=True, max_connections=4, request_seconds=1.0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    host = f"127.0.0.1:{port}"
    wasm = files["page/duel.wasm"]
    js = files["page/duel.js"]
    gz = {"extra": "Accept-Encoding: gzip, deflate, br\r\n"}

    # (what, request, status, body or None, headers that must be there, headers that must not)
    cases = [
        ("the page", get("/", host), 200, files["page/index.html"], {"content-type": "text/html; charset=utf-8"}, ()),
        ("a query does not make another file", get("/?bot=1&seed=5", host), 200, files["page/index.html"], {}, ()),
        ("the module, plain", get("/duel.wasm", host), 200, wasm, {"content-type": "application/wasm"},
         ("content-encoding",)),
        ("the module, gzip where taken", get("/duel.wasm", host, **gz), 200, None,
         {"content-encoding": "gzip", "content-type": "application/wasm", "vary": "Accept-Encoding"}, ()),
        ("gzip;q=0 is a refusal", get("/duel.wasm", host, "Accept-Encoding: gzip;q=0\r\n"), 200, wasm, {},
         ("content-encoding",)),
        ("a stale .gz is not sent", get("/duel.js", host, **gz), 200, js, {"content-type": "text/javascript"},
         ("content-encoding",)),
        ("the browser's copy is current", get("/duel.js", host, "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n"),
         304, b"", {}, ("content-length",)),
        ("the browser's copy is old", get("/duel.js", host, "If-Modified-Since: Thu, 01 Jan 1998 00:00:00 GMT\r\n"),
         200, js, {}, ()),
        ("a link inside the folder", get("/same.js", host), 200, js, {}, ()),
        ("HEAD has no body", get("/duel.wasm", host, method="HEAD"), 200, b"", {"content-length": str(len(wasm))}, ()),
        ("a link to a file outside", get("/leak.txt", host), 404, None, {}, ()),
        ("a link to a folder outside", get("/out/secret.txt", host), 404, None, {}, ()),
        ("a link to /etc", get("/etc/passwd", host), 404, None, {}, ()),
        ("no listing of a linked folder", get("/etc/", host), 404, None, {}, ()),
        ("no listing of a folder", get("/bare/", host), 404, None, {}, ()),
        ("a folder's index", get("/sub/", host), 200, b"sub index", {}, ()),
        ("a folder without its slash", get("/sub", host), 301, None, {"location": "/sub/"}, ()),
        ("a dotfile", get("/.env", host), 404, None, {}, ()),
        ("a dot folder", get("/.git/config", host), 404, None, {}, ()),
        ("dot-dot", get("/../outside/secret.txt", host), 404, None, {}, ()),
        ("encoded dot-dot", get("/%2e%2e/outside/secret.txt", host), 404, None, {}, ()),
        ("encoded slash and dot-dot", get("/sub%2f..%2f..%2foutside%2fsecret.txt", host), 404, None, {}, ()),
        ("a missing file", get("/nothing.js", host), 404, None, {}, ()),
        ("a NUL byte, encoded", get("/duel%00.wasm", host), 400, None, {}, ()),
        ("a NUL byte, raw", b"GET /duel\0.wasm HTTP/1.1\r\nHost: " + host.encode() + b"\r\n\r\n", 400, None, {}, ()),
        ("bad percent-encoding", get("/%ff%fe", host), 400, None, {}, ()),
        ("a backslash", get("/sub\\..\\index.html", host), 400, None, {}, ()),
        ("an absolute address", get("http://127.0.0.1/", host), 400, None, {}, ()),
        ("no Host in HTTP/1.1", get("/", None), 400, None, {}, ()),
        ("HTTP/1.0 without Host", get("/", None, version="HTTP/1.0"), 200, files["page/index.html"], {}, ()),
        ("a Host with a path", get("/", "127.0.0.1/x"), 400, None, {}, ()),
        ("a Host with a blank", get("/", "127.0.0.1 evil"), 400, None, {}, ()),
        ("a Host with a bad port", get("/", "127.0.0.1:99999"), 400, None, {}, ()),
        ("a foreign name on loopback", get("/", "attacker.example:80"), 400, None, {}, ()),
        ("two Hosts", get("/", host, f"Host: {host}\r\n"), 400, None, {}, ()),
        ("localhost by name", get("/", f"localhost:{port}"), 200, files["page/index.html"], {}, ()),
        ("POST", get("/", host, method="POST"), 405, None, {}, ()),
        ("a garbage request line", b"HELLO\r\n\r\n", 400, None, {}, ()),
        ("HTTP/0.9", b"GET /\r\n\r\n", 400, None, {}, ()),
        ("an over-long line", b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\n\r\n", 414, None, {}, ()),
    ]
    for what, raw, status, body, must, mustnt in cases:
        got, headers, got_body = exchange(port, raw)
        ok = got == status
        if body is not None:
            ok = ok and got_body == body
        for k, v in must.items():
            ok = ok and headers.get(k) == v
        for k in mustnt:
            ok = ok and k not in headers
        if got and got != 414:
            # Every answer: no version banner, no sniffing, the page's own policy.
            ok = ok and "server" not in headers and headers.get("x-content-type-options") == "nosniff"
            ok = ok and "default-src 'self'" in headers.get("content-security-policy", "")
        check(ok, f"{what}: {got} (want {status})" + ("" if ok else f" {headers} {got_body[:80]!r}"))

    _, headers, body = exchange(port, get("/duel.wasm", host, **gz))
    check(gzip.decompress(body) == wasm, f"the gzip copy is the module ({len(body)} of {len(wasm)} bytes)")
    policy = headers.get("content-security-policy", "")
    check("'wasm-unsafe-eval'" in policy and "'unsafe-inline'" not in policy and "'unsafe-eval'" not in policy,
          f"the policy lets wasm compile and nothing inline run: {policy}")

    # A request that never ends, and one dribbled a byte at a time: both cut at the deadline.
    for what, dribble in (("a silent connection", None), ("a request dribbled a byte at a time", b"GET / HTTP/1.1\r\n")):
        t0 = time.monotonic()
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            closed = False
            try:
                for i in range(40):
                    if dribble is not None:
                        s.sendall(dribble[i % len(dribble):i % len(dribble) + 1])
                    s.settimeout(0.1)
                    try:
                        if s.recv(1024) == b"":
                            closed = True
                            break
                    except socket.timeout:
                        pass
            except (ConnectionError, BrokenPipeError):
                closed = True
        took = time.monotonic() - t0
        check(closed and 0.8 < took < 2.5, f"{what} is closed after the 1 s deadline ({took:.1f} s)")

    # The cap: four idle connections hold every slot; a fifth is turned away at once, and once
    # they are gone the server answers again.
    idle = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(4)]
    time.sleep(0.2)
    t0 = time.monotonic()
    status, _, _ = exchange(port, get("/", host), timeout=3)
    took = time.monotonic() - t0
    check(status == 503 and took < 0.5, f"past the cap a connection is refused at once ({status} in {took:.2f} s)")
    for s in idle:
        s.close()
    time.sleep(0.3)
    status, _, _ = exchange(port, get("/", host))
    check(status == 200, f"with the idle ones gone, the page is served again ({status})")

    # Keep-alive: two requests on one connection, each within its own deadline.
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        one = f"GET /sub/ HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
        s.sendall(one)
        time.sleep(0.7)
        s.sendall(one)
        data = b""
        deadline = time.monotonic() + 3
        while data.count(b"sub index") < 2 and time.monotonic() < deadline:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    check(data.count(b"HTTP/1.1 200") == 2, "two requests on one kept-alive connection are both answered")
    server.shutdown()
    server.server_close()

    # Start-up errors: a clear line and exit 2.
    for what, args, words in (
        ("a bad --host", [page, "--host", "999.1.1.1", "--port", "0"], "999.1.1.1"),
        ("an address not of this machine", [page, "--host", "192.0.2.77", "--port", "0"], "192.0.2.77"),
        ("a missing folder", [os.path.join(top, "nope"), "--port", "0"], "no such folder"),
        ("a file for a folder", [os.path.join(page, "index.html"), "--port", "0"], "no such folder"),
        ("a bad port", [page, "--port", "70000"], "65535"),
        ("a bad --host, checked before a build", [page, "--host", "999.1.1.1", "--check-address"], "999.1.1.1"),
        ("a foreign address, checked before a build", [page, "--host", "192.0.2.77", "--check-address"], "192.0.2.77"),
    ):
        r = subprocess.run([sys.executable, SERVE, *args], capture_output=True, text=True, timeout=30)
        ok = r.returncode == 2 and words in r.stderr and "Traceback" not in r.stderr
        check(ok, f"{what}: exit {r.returncode}, {r.stderr.strip().splitlines()[-1] if r.stderr.strip() else ''}")

    shutil.rmtree(top, ignore_errors=True)
    r = subprocess.run([sys.executable, SERVE, os.path.join(top, "not-built-yet"), "--check-address"],
                       capture_output=True, text=True, timeout=30)
    check(r.returncode == 0 and not r.stderr, f"the default address checks out before the folder exists (exit {r.returncode})")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
