#!/usr/bin/env python3
"""Serves the page's folder (build/web/game/page) over HTTP for a browser or a phone.

    tools/web_serve.py DIR [--host ADDR] [--port N]

Prints the address to open. The files are served as they are on disk, never from a cache of
the server's (the page's service worker keeps its own copy for offline starts).
"""
import argparse
import functools
import http.server
import socket
import sys

TYPES = {
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".js": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".png": "image/png",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # The browser asks again each time; the service worker decides what is kept.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if getattr(self.server, "quiet", False):
            return
        super().log_message(fmt, *args)


def make_server(directory, host="127.0.0.1", port=0, quiet=False):
    handler = functools.partial(Handler, directory=directory)
    family = socket.AF_INET6 if ":" in host else socket.AF_INET

    class Server(http.server.ThreadingHTTPServer):
        address_family = family
        allow_reuse_address = True
        daemon_threads = True

    server = Server((host, port), handler)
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
    args = parser.parse_args()
    try:
        server = make_server(args.directory, args.host, args.port)
    except OSError as e:
        if args.port == 0:
            raise
        print(f"Port {args.port} is taken ({e.strerror}); using a free one.", file=sys.stderr)
        server = make_server(args.directory, args.host, 0)
    print(f"The game is served at {address(server, args.host)}  (Ctrl+C stops the server)", flush=True)
    if args.host not in ("127.0.0.1", "localhost", "::1"):
        print("On a phone of the same network, open that address. Offline play and the home-screen "
              "install need a secure address (http://127.0.0.1 or HTTPS); over plain HTTP the game "
              "plays and keeps its save, but is not kept for offline starts.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
