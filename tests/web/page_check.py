#!/usr/bin/env python3
"""The page in a real browser (Debian's chromium, headless, WebGL2 through SwiftShader), at a
phone's viewport, in one browser session:

  1. the page loads and the menu draws (pixels of a screenshot; the loading cover is gone);
  2. a tap starts the duel and the sound, a tap in the duel shoots;
  3. the duel played on to its end screen; after a reload the account it saved is still there
     (IndexedDB), and that save reads with savetool;
  4. the bot plays in the page (?bot=1&levels=3&seed=5): its lines, events and save are the
     desktop bot's for the same seed;
  5. with the server stopped, a second visit still starts the game (the service worker);
  6. a browser without WebGL2 gets a clear message instead.

    page_check.py PAGE_DIR DESKTOP_DUEL SAVETOOL [--shots DIR]

Exits 77 (skipped) when there is no chromium.
"""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import cdp  # noqa: E402
import web_serve  # noqa: E402

PHONE = (390, 844, 3)
BOT = "?bot=1&levels=3&seed=5"
# Lines only the page prints (its own, the analytics mirror, the web stand-ins' notes).
PAGE_ONLY = ("Page: ", "Analytics event: ", "Bot finished: ")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def picture(page):
    """The viewport at one pixel per CSS pixel: (width, height, rows)."""
    w, h, _ = PHONE
    shot = page.send("Page.captureScreenshot", {"format": "png", "clip": {
        "x": 0, "y": 0, "width": w, "height": h, "scale": 1.0 / PHONE[2]}})["data"]
    return cdp.read_png(base64.b64decode(shot))


def colours(rows, step=3):
    seen = set()
    for row in rows[::step]:
        for x in range(0, len(row), 4 * step):
            seen.add((row[x] >> 4, row[x + 1] >> 4, row[x + 2] >> 4))
    return len(seen)


def waited(page, expression, timeout):
    try:
        page.wait_for(expression, timeout=timeout)
        return True
    except cdp.CdpError:
        return False


def save_full(page, path):
    with open(path, "wb") as f:
        f.write(page.screenshot())


def probe(page):
    return page.eval("Module._duel_page_probe ? UTF8ToString(Module._duel_page_probe()) : ''") or ""


def read_file(page, path):
    """Bytes of a file of the page's module, or None."""
    b64 = page.eval(f"""(() => {{ try {{ const d = Module.FS.readFile('{path}');
        let s = ''; for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
        return btoa(s); }} catch (e) {{ return null; }} }})()""")
    return None if b64 is None else base64.b64decode(b64)


def filtered(lines):
    return [l for l in lines if not l.startswith(PAGE_ONLY) and "(web, no " not in l]


def desktop_bot(duel):
    with tempfile.TemporaryDirectory(prefix="duel-desktop-bot-") as d:
        out = subprocess.run([duel, "--headless", "--levels", "3", "--seed", "5", "--data-dir", d],
                             capture_output=True, text=True, timeout=300, check=True).stdout
        with open(os.path.join(d, "SaveData.nak"), "rb") as f:
            save = f.read()
        with open(os.path.join(d, "events.jsonl"), encoding="utf-8") as f:
            events = f.read().splitlines()
    return filtered(out.splitlines()), save, events


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page_dir")
    ap.add_argument("desktop_duel")
    ap.add_argument("savetool")
    ap.add_argument("--shots", help="folder for full-size screenshots to look at")
    args = ap.parse_args()
    chromium = cdp.find_chromium()
    if chromium is None:
        print("No chromium: skipped")
        return 77
    if not os.path.isfile(os.path.join(args.page_dir, "duel.wasm")):
        print("No page build: skipped")
        return 77

    server = web_serve.make_server(args.page_dir, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = web_serve.address(server, "127.0.0.1")
    browser = cdp.Browser(chromium)
    try:
        page = browser.new_page()
        page.phone(*PHONE)

        # 1. Loads, draws the menu.
        page.goto(base)
        first = page.wait_for("window.duelFirstFrameMs", timeout=60)
        check(True, f"the page loads (first frame after {first:.0f} ms)")
        page.wait_for("(() => { const p = Module._duel_page_probe && UTF8ToString(Module._duel_page_probe()); "
                      "return p && p.startsWith('menu'); })()", timeout=30)
        time.sleep(1.0)  # the menu's entrance tweens settle
        w, h, rows = picture(page)
        n = colours(rows)
        check(page.eval("document.getElementById('cover').className") == "gone" and n >= 12,
              f"the menu draws ({w}x{h}, {n} colours)")
        check(page.eval("document.getElementById('canvas').width") == 2 * PHONE[0],
              "the drawing buffer is the viewport at the pixel ratio, up to 2")
        if args.shots:
            save_full(page, os.path.join(args.shots, "menu.png"))
        sizes = page.eval("(() => { const e = performance.getEntriesByType('resource').find(r => r.name.endsWith('/duel.wasm'));"
                          " return e ? [e.encodedBodySize, e.decodedBodySize] : null; })()") or [0, 0]
        check(0 < sizes[0] < sizes[1] / 2,
              f"the module comes gzip-compressed ({sizes[0]:,} bytes for {sizes[1]:,})")
        blocked = [l for l in page.console() if "policy blocked" in l]
        check(not blocked, "the page runs under its server's Content-Security-Policy" + (f": {blocked[0]}" if blocked else ""))

        # The rest at pixel ratio 1: the page follows the change (a resize), and SwiftShader
        # draws a quarter of the pixels, so the duel runs near real time on a loaded machine.
        page.phone(PHONE[0], PHONE[1], 1)
        resized = waited(page, f"document.getElementById('canvas').width === {PHONE[0]} && "
                               f"document.getElementById('canvas').height === {PHONE[1]}", 10)
        width = page.eval("document.getElementById('canvas').width")
        check(resized, f"the drawing buffer follows a change of the pixel ratio ({width} px wide)")

        # 2. A tap starts the duel (and the sound, which the browser holds until a touch); a
        # tap in the duel shoots.
        audio = "Module.duelAudio ? Module.duelAudio.ctx.state : 'none'"
        sound_before = page.eval(audio)
        page.tap(PHONE[0] / 2, PHONE[1] * 0.45)
        try:
            page.wait_for("UTF8ToString(Module._duel_page_probe()).startsWith('duel')", timeout=30)
            started = True
        except cdp.CdpError:
            started = False
        try:
            page.wait_for("(localStorage.getItem('duel.events') || '').includes('\"Level Started\"')", timeout=10)
            event = True
        except cdp.CdpError:
            event = False
        check(started and event and any('"Level Started"' in l for l in page.console()),
              f"a tap starts the duel ({probe(page)}; the Level Started event in the console and local storage)")
        sound_after = page.eval(audio)
        check(sound_before == "suspended" and sound_after == "running",
              f"sound waits for the first touch (Web Audio {sound_before}, then {sound_after})")
        shots = 0
        deadline = time.monotonic() + 40
        while started and time.monotonic() < deadline and shots == 0:
            time.sleep(0.5)
            page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
            state = probe(page).split()
            shots = int(state[1]) if len(state) == 2 and state[0] == "duel" else shots
        check(shots > 0, f"a tap in the duel shoots ({shots} shot(s) fired)")
        if args.shots:
            save_full(page, os.path.join(args.shots, "duel.png"))

        # 3. The duel played to its end screen (taps), then a reload: the account that the
        # end screen saved (a level further, or a loss counted) comes back from IndexedDB.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not probe(page).startswith("end"):
            page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
            time.sleep(0.25)
        check(probe(page).startswith("end"), "tapping on, the duel reaches its end screen")
        time.sleep(1.0)
        if args.shots:
            save_full(page, os.path.join(args.shots, "end.png"))
        # Flushed, and no flush under way (one may be late; the reload then shows it).
        waited(page, "Module.duelStorage && !Module.duelStorage.busy && Module.duelStorage.flushes > 0", 10)
        before = read_file(page, "/data/SaveData.nak")
        page.send("Page.reload")
        page.wait_for("window.duelFirstFrameMs", timeout=60)
        after = read_file(page, "/data/SaveData.nak")
        account = {}
        if after:
            with tempfile.TemporaryDirectory(prefix="duel-page-save-") as d:
                path = os.path.join(d, "SaveData.nak")
                with open(path, "wb") as f:
                    f.write(after)
                r = subprocess.run([args.savetool, "check", path], capture_output=True, text=True)
                check(r.returncode == 0, "savetool check reads the page's save: " + r.stdout.strip().replace(path, "SaveData.nak"))
                dump = subprocess.run([args.savetool, "dump", path], capture_output=True, text=True)
                account = json.loads(dump.stdout) if dump.returncode == 0 else {}
        progressed = account.get("Level", 0) + account.get("Lost", 0) >= 1
        check(after is not None and after == before and progressed,
              f"after a reload the account is still there (IndexedDB): level {account.get('Level')}, "
              f"lost {account.get('Lost')}, coins {account.get('Currency')}")
        page.wait_for("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)", timeout=30)

        # 4. The bot in the page against the desktop bot.
        want_lines, want_save, want_events = desktop_bot(args.desktop_duel)
        page.eval("localStorage.removeItem('duel.events'); true")
        before_lines = len(page.console(("log",)))
        page.goto(base + BOT)
        page.wait_for("typeof Module !== 'undefined' && Module.duelBotResult !== undefined", timeout=120)
        got_lines = filtered(page.console(("log",))[before_lines:])
        same = got_lines == want_lines
        if not same:
            for i, (a, b) in enumerate(zip(got_lines, want_lines)):
                if a != b:
                    print(f"  first difference, line {i + 1}:\n    page:    {a}\n    desktop: {b}")
                    break
            print(f"  page {len(got_lines)} lines, desktop {len(want_lines)}")
        check(same and len(want_lines) > 10, f"the bot in the page prints the desktop bot's {len(want_lines)} lines")
        check(page.eval("Module.duelBotResult") == 0, "the page's bot finished its levels")
        check(read_file(page, "/bot/SaveData.nak") == want_save, "the page's bot saved the desktop bot's bytes")
        got_events = (page.eval("localStorage.getItem('duel.events')") or "").splitlines()
        check(got_events == want_events and len(want_events) > 3,
              f"the page's events in local storage are the desktop's {len(want_events)} events.jsonl lines")

        # 5. Offline: the server stops, a new visit still starts.
        server.shutdown()
        server.server_close()
        offline = browser.new_page()
        offline.phone(PHONE[0], PHONE[1], 1)
        offline.goto(base)
        try:
            offline.wait_for("window.duelFirstFrameMs", timeout=60)
            ok = True
        except cdp.CdpError:
            ok = False
        check(ok, "with the server stopped, a second visit starts the game (service worker)")
    finally:
        browser.close()

    # 6. A browser without WebGL2 is told so in place of the game.
    server = web_serve.make_server(args.page_dir, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = cdp.Browser(chromium, ("--disable-webgl2",))
    try:
        page = browser.new_page()
        page.phone(PHONE[0], PHONE[1], 1)
        page.goto(web_serve.address(server, "127.0.0.1"))
        told = waited(page, "document.getElementById('cover').className === 'failed' && "
                            "document.getElementById('status').textContent.includes('no WebGL2')", 20)
        check(told, "without WebGL2 the page says so: " + str(page.eval("document.getElementById('status').textContent")))
    finally:
        browser.close()
        server.shutdown()
        server.server_close()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
