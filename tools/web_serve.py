#!/usr/bin/env python3
"""Serves the page's folder (build/web/game/page) over HTTP for a browser or a phone.

    tools/web_serve.py DIR [--host ADDR] [--port N] [--check-address]

Prints the address to open. The files are served as they are on disk, never from a cache of
the server's (the page's service worker keeps its own copy for offline starts). Where the
browser takes gzip and the build wrote FILE.gz beside FILE, the compressed copy is sent.

It is reachable from a phone on the network, so it serves only what the page is: regular files
whose real path lies inside DIR (a link out of it is not followed), no dotfiles, no listings,
GET and HEAD only. A client has 10 s to send each request, and past a cap on open connections
new ones are turned away at once, so idle or endless requests cannot hold it. A bad address or
a missing folder is an error at start (exit 2).
"""
import argparse
import email.utils
import functools
import http.server
import ipaddress
import os
import re
import socket
import stat
import sys
import threading
import time
import urllib.parse

TYPES = {
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".js": "text/javascript",
    ".css": "text/css",
    ".html": "text/html; charset=utf-8",
    ".json": "application/json",
    ".png": "image/png",
    ".gz": "application/gzip",
}
# Worth sending compressed (the build writes .gz copies of the big ones).
COMPRESSIBLE = (".wasm", ".js", ".html", ".css", ".json", ".webmanifest")

# The page's own files and nothing else: its script and module from here, WebAssembly compiled
# (which script-src must allow by name), its pictures, its service worker and manifest; no
# frames, plugins, forms or other origins.
CONTENT_SECURITY_POLICY = "; ".join([
    "default-src 'self'",
    "script-src 'self' 'wasm-unsafe-eval'",
    "style-src 'self'",
    "img-src 'self'",
    "connect-src 'self'",
    "worker-src 'self'",
    "manifest-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    "frame-ancestors 'none'",
])

REQUEST_SECONDS = 10.0  # to send one whole request (line and headers), idle time included
MAX_CONNECTIONS = 32  # a browser opens about 6 per server
MAX_LINE = 8192

# host, or host:port; a name (letters, digits, dots, dashes), IPv4, or [IPv6].
HOST_HEADER = re.compile(r"^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9.-]+))(?::(\d{1,5}))?$")
LOOPBACK_NAMES = {"localhost", "127.0.0.1", "::1"}


class RequestTimeout(Exception):
    pass


class DeadlineReader:
    """Reads the request from the socket with one deadline for the whole of it, so that a
    client that dribbles a byte at a time is cut off as surely as a silent one."""

    def __init__(self, sock, seconds):
        self.sock = sock
        self.seconds = seconds
        self.deadline = time.monotonic() + seconds
        self.buf = b""
        self.closed = False

    def restart(self):
        self.deadline = time.monotonic() + self.seconds

    def _fill(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise RequestTimeout()
        self.sock.settimeout(left)
        try:
            chunk = self.sock.recv(4096)
        except socket.timeout:
            raise RequestTimeout() from None
        if not chunk:
            return False
        self.buf += chunk
        return True

    def readline(self, limit=-1):
        while True:
            end = self.buf.find(b"\n")
            if end >= 0 and (limit < 0 or end < limit):
                line, self.buf = self.buf[:end + 1], self.buf[end + 1:]
                return line
            if 0 <= limit <= len(self.buf):
                line, self.buf = self.buf[:limit], self.buf[limit:]
                return line
            if not self._fill():
                line, self.buf = self.buf, b""
                return line

    def read(self, n=-1):
        while n < 0 or len(self.buf) < n:
            if not self._fill():
                break
        if n < 0:
            n = len(self.buf)
        data, self.buf = self.buf[:n], self.buf[n:]
        return data

    def close(self):
        self.closed = True


def accepts_gzip(header):
    """Whether an Accept-Encoding value takes gzip (a q of 0 refuses it)."""
    best = None
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        name = name.strip().lower()
        if name not in ("gzip", "*"):
            continue
        q = 1.0
        m = re.search(r"q\s*=\s*([0-9.]+)", params)
        if m:
            try:
                q = float(m.group(1))
            except ValueError:
                q = 0.0
        if name == "gzip" or best is None:
            best = q
    return best is not None and best > 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "duel"
    sys_version = ""

    def __init__(self, *args, directory, **kwargs):
        self.root = directory
        super().__init__(*args, **kwargs)

    # The request is read against a deadline; answers are written with a timeout of their own.
    def setup(self):
        super().setup()
        self.rfile.close()
        self.rfile = DeadlineReader(self.connection, self.server.request_seconds)

    def parse_request(self):
        ok = super().parse_request()
        # The request is in: the answer's writes get a timeout of their own.
        self.connection.settimeout(self.server.request_seconds)
        if ok and self.request_version == "HTTP/0.9":
            self.send_error(400, "HTTP/0.9 is not served")
            return False
        return ok

    def handle_one_request(self):
        self.rfile.restart()
        try:
            super().handle_one_request()
        except (RequestTimeout, socket.timeout, ConnectionError):
            self.close_connection = True

    def version_string(self):
        return "duel"

    def send_response(self, code, message=None):
        # No Server header: which program and version answers is nobody's business.
        self.log_request(code)
        self.send_response_only(code, message)
        self.send_header("Date", self.date_time_string())

    def end_headers(self):
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Content-Security-Policy", CONTENT_SECURITY_POLICY)
        self.send_header("Referrer-Policy", "no-referrer")
        # The browser asks again each time; the service worker decides what is kept.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_error(self, code, message=None, explain=None):
        # Short plain answers, and the connection closed after a bad request.
        if code >= 400 and code != 404:
            self.close_connection = True
        if self.request_version == "HTTP/0.9":
            self.request_version = "HTTP/1.0"  # an answer with a status line, whatever was asked
        try:
            short, _ = self.responses.get(code, ("Error", ""))
        except Exception:
            short = "Error"
        body = f"{code} {message or short}\n".encode("utf-8", "replace")
        self.send_response(code, message)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD" and code >= 200 and code not in (204, 304):
            self.wfile.write(body)

    def log_message(self, fmt, *args):
        if getattr(self.server, "quiet", False):
            return
        super().log_message(fmt, *args)

    def do_GET(self):
        self.serve(True)

    def do_HEAD(self):
        self.serve(False)

    def _refuse_method(self):
        self.send_error(405, "Only GET and HEAD")

    do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_TRACE = do_CONNECT = _refuse_method

    def host_ok(self):
        hosts = self.headers.get_all("Host") or []
        if len(hosts) != 1:
            return len(hosts) == 0 and self.request_version == "HTTP/1.0"
        m = HOST_HEADER.match(hosts[0].strip())
        if not m:
            return False
        name = (m.group(1) or m.group(2)).lower()
        if m.group(1):
            try:
                ipaddress.IPv6Address(name)
            except ValueError:
                return False
        if m.group(3) and not 0 < int(m.group(3)) < 65536:
            return False
        # On a loopback address only loopback names: a page elsewhere cannot point a name of
        # its own at this server (DNS rebinding) and read the game through it.
        return not self.server.loopback or name in LOOPBACK_NAMES

    def resolve(self):
        """The real path of the file asked for, or an HTTP status."""
        target = self.path
        if not target.startswith("/") or target.startswith("//"):
            return 400
        path = urllib.parse.urlsplit(target).path
        try:
            path = urllib.parse.unquote(path, errors="strict")
        except UnicodeDecodeError:
            return 400
        if "\0" in path or "\\" in path or any(ord(c) < 32 for c in path):
            return 400
        parts = [p for p in path.split("/") if p]
        if any(p.startswith(".") for p in parts):
            return 404  # dotfiles, "..", and "." alike
        full = os.path.realpath(os.path.join(self.root, *parts))
        if full != self.root and not full.startswith(self.root + os.sep):
            return 404
        if os.path.isdir(full):
            if not path.endswith("/"):
                return ("redirect", path + "/")
            full = os.path.realpath(os.path.join(full, "index.html"))
            if not full.startswith(self.root + os.sep):
                return 404
        try:
            st = os.stat(full)
        except OSError:
            return 404
        if not stat.S_ISREG(st.st_mode):
            return 404
        return full

    def not_modified(self, mtime):
        """Whether the browser's copy (If-Modified-Since) is still the file's."""
        since = self.headers.get("If-Modified-Since")
        if not since or self.headers.get("If-None-Match"):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since).timestamp()
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return int(mtime) <= when

    def serve(self, body):
        if not self.host_ok():
            self.send_error(400, "Bad Host header")
            return
        found = self.resolve()
        if isinstance(found, int):
            self.send_error(found, "Bad request" if found == 400 else "Not found")
            return
        if isinstance(found, tuple):
            self.send_response(301)
            self.send_header("Location", urllib.parse.quote(found[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        ext = os.path.splitext(found)[1].lower()
        ctype = TYPES.get(ext, "application/octet-stream")
        send, encoding = found, None
        if ext in COMPRESSIBLE:
            gz = found + ".gz"
            try:
                st_gz, st_raw = os.stat(gz), os.stat(found)
                fresh = (stat.S_ISREG(st_gz.st_mode) and st_gz.st_mtime >= st_raw.st_mtime
                         and os.path.realpath(gz).startswith(self.root + os.sep))
            except OSError:
                fresh = False
            if fresh and accepts_gzip(self.headers.get("Accept-Encoding")):
                send, encoding = gz, "gzip"
        try:
            f = open(send, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return
        with f:
            st = os.fstat(f.fileno())
            if self.not_modified(os.stat(found).st_mtime):
                self.send_response(304)
                self.send_header("Last-Modified", email.utils.formatdate(os.stat(found).st_mtime, usegmt=True))
                if ext in COMPRESSIBLE:
                    self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("Last-Modified", email.utils.formatdate(os.stat(found).st_mtime, usegmt=True))
            if ext in COMPRESSIBLE:
                self.send_header("Vary", "Accept-Encoding")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.end_headers()
            if body:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)


class Server(http.server.ThreadingHTTPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 128

    def __init__(self, address, handler, max_connections, request_seconds):
        self.slots = threading.BoundedSemaphore(max_connections)
        self.request_seconds = request_seconds
        super().__init__(address, handler)
        self.loopback = ipaddress.ip_address(self.server_address[0]).is_loopback

    def process_request(self, request, client_address):
        # Past the cap, turned away at once (not queued behind the idle ones).
        if not self.slots.acquire(blocking=False):
            try:
                request.settimeout(1.0)
                request.sendall(b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                b"Connection: close\r\nRetry-After: 1\r\n\r\n")
            except OSError:
                pass
            self.shutdown_request(request)
            return
        super().process_request(request, client_address)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A client that went away is not the server's fault; anything else is logged.
        if isinstance(sys.exc_info()[1], (ConnectionError, socket.timeout, RequestTimeout)):
            return
        super().handle_error(request, client_address)


class StartError(Exception):
    pass


def check_host(host):
    """The address to bind, as an IP address; a clear error for anything else."""
    if host == "localhost":
        return "127.0.0.1"
    try:
        return str(ipaddress.ip_address(host))
    except ValueError:
        pass
    try:
        infos = socket.getaddrinfo(host, None, type=socket.SOCK_STREAM)
    except (socket.gaierror, UnicodeError):
        raise StartError(f"--host {host}: not an address, nor a name this machine can look up") from None
    return infos[0][4][0]


def make_server(directory, host="127.0.0.1", port=0, quiet=False, max_connections=MAX_CONNECTIONS,
                request_seconds=REQUEST_SECONDS):
    if not os.path.isdir(directory):
        raise StartError(f"{directory}: no such folder to serve")
    root = os.path.realpath(directory)
    addr = check_host(host)
    handler = functools.partial(Handler, directory=root)

    class Bound(Server):
        address_family = socket.AF_INET6 if ":" in addr else socket.AF_INET

    try:
        server = Bound((addr, port), handler, max_connections, request_seconds)
    except OSError as e:
        if e.errno == 98:  # EADDRINUSE
            raise
        raise StartError(f"cannot serve on {host}: {e.strerror}") from None
    server.quiet = quiet
    return server


def address(server, host):
    port = server.server_address[1]
    shown = f"[{host}]" if ":" in host else host
    return f"http://{shown}:{port}/"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--check-address", action="store_true",
                        help="only check that --host and --port can be served (before a long build)")
    args = parser.parse_args()
    if not 0 <= args.port < 65536:
        parser.error(f"--port {args.port}: a port is 0 to 65535")
    if args.check_address:
        try:
            addr = check_host(args.host)
            with socket.socket(socket.AF_INET6 if ":" in addr else socket.AF_INET) as probe:
                probe.bind((addr, 0))
        except StartError as e:
            print(f"web_serve: {e}", file=sys.stderr)
            return 2
        except OSError as e:
            print(f"web_serve: cannot serve on {args.host}: {e.strerror}", file=sys.stderr)
            return 2
        return 0
    try:
        try:
            server = make_server(args.directory, args.host, args.port)
        except OSError as e:
            if args.port == 0:
                raise StartError(f"cannot serve on {args.host}: {e.strerror}") from None
            print(f"Port {args.port} is taken ({e.strerror}); using a free one.", file=sys.stderr)
            server = make_server(args.directory, args.host, 0)
    except StartError as e:
        print(f"web_serve: {e}", file=sys.stderr)
        return 2
    print(f"The game is served at {address(server, args.host)}  (Ctrl+C stops the server)", flush=True)
    if not server.loopback:
        print("On a phone of the same network, open that address. Offline play and the home-screen "
              "install need a secure address (http://127.0.0.1 or HTTPS); over plain HTTP the game "
              "plays and keeps its save, but is not kept for offline starts.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
