#!/usr/bin/env python3
"""The page in a real browser (Debian's chromium, headless, WebGL2 through SwiftShader), at a
phone's viewport, in one browser session:

  1. the page loads and the menu draws (pixels of a screenshot; the loading cover is gone);
  0. the files: the manifest has an id, the maskable icons keep their pictures in the safe circle;
  1b. the module came compressed, nothing was blocked by the server's policy, and the rating
     prompt's store link is the page's own address (never market://);
  2. a tap starts the duel and the sound, a tap in the duel shoots, and so does a second finger
     landing while the first is still down;
  2b. hidden mid-duel (the window minimised): no frame is stepped, hardly any script runs, the
     sound is suspended; shown again, TAP TO CONTINUE holds the duel and its tap does not shoot;
  3. the duel played on to its end screen; a reload 0.3 s into it finds the account saved at
     the win, with its coins (IndexedDB), and that save reads with savetool; an https store address of the remote
     configuration is the rating prompt's link;
  3b. the second duel: turned sideways, TURN YOUR PHONE UPRIGHT holds it; turned back, TAP TO
     CONTINUE, and shots strike;
  3c. a second tab gets "The game is open in another tab" and leaves the save alone; its PLAY
     HERE takes the game over and the first tab shows the cover; closed, the first gets it back;
  4. the bot plays in the page (?bot=1&levels=3&seed=5): its lines, events and save are the
     desktop bot's for the same seed, its progress shows on the page, and the player's account
     and events are untouched;
  5. with the server stopped, a second visit still starts the game (the service worker);
  6. a browser without WebGL2 gets a clear message instead.

    page_check.py PAGE_DIR DESKTOP_DUEL SAVETOOL [--shots DIR]

Exits 77 (skipped) when there is no chromium.
"""
import argparse
import base64
import json
import math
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


def idb_file(page, path):
    """Bytes of a file as IndexedDB keeps it (what a reload would read), or None."""
    b64 = page.eval(f"""new Promise((done) => {{
        setTimeout(() => done('error: no answer from IndexedDB'), 5000);
        const r = indexedDB.open('/data');
        r.onerror = () => done(null);
        r.onsuccess = () => {{
            const db = r.result;
            try {{
                const g = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').get('{path}');
                g.onerror = () => {{ db.close(); done(null); }};
                g.onsuccess = () => {{
                    try {{
                        const raw = g.result && g.result.contents; db.close();
                        if (!raw) return done(null);
                        const c = new Uint8Array(raw);
                        let s = ''; for (let i = 0; i < c.length; i += 8192) s += String.fromCharCode.apply(null, c.subarray(i, i + 8192));
                        done(btoa(s));
                    }} catch (e) {{ done('error ' + e); }}
                }};
            }} catch (e) {{ db.close(); done(null); }}
        }};
    }})""")
    if b64 is not None and b64.startswith("error"):
        print("  IndexedDB: " + b64)
        return None
    return None if b64 is None else base64.b64decode(b64)


def game_state(page):
    """(phase, shots, enemy health, player health, cover) of the probe."""
    st = probe(page).split()
    if len(st) < 5:
        return ("none", 0, -1, -1, "none")
    return (st[0], int(st[1]), int(st[2]), int(st[3]), st[4])


def behind_cover(page, w=None, h=None):
    """Under a pause's cover: (the level's menu is up, colours of the picture's lowest quarter,
    frames the game stepped in a second). A held game shows its menu through the cover and
    steps no frame of game time; an empty scene leaves the cover's one flat colour there."""
    w, h = w or PHONE[0], h or PHONE[1]
    menu = waited(page, "UTF8ToString(Module._duel_page_probe()).startsWith('menu')", 10)
    time.sleep(0.5)  # the level's opening frames (a few, without time) are done
    f0 = page.eval("Module._duel_page_game_frames ? Module._duel_page_game_frames() : -1")
    time.sleep(1.0)
    f1 = page.eval("Module._duel_page_game_frames ? Module._duel_page_game_frames() : -1")
    shot = page.send("Page.captureScreenshot", {"format": "png", "clip": {
        "x": 0, "y": 0, "width": w, "height": h, "scale": 1.0}})["data"]
    _, _, rows = cdp.read_png(base64.b64decode(shot))
    # The cover's words and button stand about the middle; the lowest quarter is the game's alone.
    return (menu and f0 >= 0 and f1 == f0, colours(rows[len(rows) * 3 // 4:], 2), f1 - f0)


def script_seconds(page):
    metrics = page.send("Performance.getMetrics")["metrics"]
    return next((m["value"] for m in metrics if m["name"] == "ScriptDuration"), 0.0)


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


def two_fingers(page, shots):
    """Shots per finger of two rounds of a second finger landing while the first is down:
    [(first, second), ...], as long as the enemy lives after the first finger's shot. A second
    finger whose shot kills the enemy counts as its shot: the duel is over at once, so the
    probe no longer counts shots, but nothing else could have killed him in that moment."""
    x, y = PHONE[0] / 2, PHONE[1] * 0.5

    def duel_shots(after):
        waited(page, f"(() => {{ const s = UTF8ToString(Module._duel_page_probe()).split(' '); "
                     f"return s[0] !== 'duel' || +s[1] >= {after} || +s[2] <= 0; }})()", 2)
        st = probe(page).split()
        if len(st) >= 4 and st[0] == "duel":
            return int(st[1]), int(st[2])
        # Over: (None, the enemy's health, the player's) as the probe last saw them.
        return None, (int(st[2]) if len(st) >= 4 else 0), (int(st[3]) if len(st) >= 4 else 0)

    landed = []
    down = False
    for _ in range(2):
        page.touch("touchStart", [(1, x, y)])
        down = True
        first_shots, enemy = duel_shots(shots + 1)[:2]
        if first_shots is None or enemy <= 0:
            break
        page.touch("touchStart", [(1, x, y), (2, x + 30, y + 10)])
        second = duel_shots(first_shots + 1)
        if second[0] is None:
            # The duel ended on the second finger: its shot killed the enemy (the player alive).
            if second[1] <= 0 < second[2]:
                landed.append((first_shots - shots, 1))
            break
        second_shots = second[0]
        landed.append((first_shots - shots, second_shots - first_shots))
        shots = second_shots
        time.sleep(0.1)
        page.touch("touchEnd", [(2, x + 30, y + 10)])
        time.sleep(0.05)
        page.touch("touchEnd", [])
        down = False
        time.sleep(0.1)
    if down:
        page.touch("touchEnd", [])
    return landed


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

    # 0. The files a launcher reads.
    with open(os.path.join(args.page_dir, "manifest.webmanifest"), encoding="utf-8") as f:
        manifest = json.load(f)
    check(bool(manifest.get("id")), f"the manifest has an id ({manifest.get('id')!r})")
    with open(os.path.join(args.page_dir, "icon-512.png"), "rb") as f:
        iw, ih, irows = cdp.read_png(f.read())
    reach = {"coin": 0.0, "crosshair": 0.0}
    for y in range(0, ih, 2):
        row = irows[y]
        for x in range(0, iw, 2):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            kind = "coin" if r > 180 and g - b > 100 else "crosshair" if r > 180 and g < 90 and b < 90 else None
            if kind:
                reach[kind] = max(reach[kind], math.hypot((x + 0.5) / iw - 0.5, (y + 0.5) / ih - 0.5))
    check(0.05 < reach["coin"] <= 0.4 and 0.05 < reach["crosshair"] <= 0.4,
          f"the maskable icon keeps the coin ({reach['coin']:.2f}) and the crosshair ({reach['crosshair']:.2f}) "
          f"inside the safe circle (0.40 of its size)")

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
        link = page.eval("UTF8ToString(Module._duel_page_store_link())")
        check(link == base, f"the rating prompt's store link is the page's own address ({link})")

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
            shots = int(state[1]) if len(state) >= 2 and state[0] == "duel" else shots
        check(shots > 0, f"a tap in the duel shoots ({shots} shot(s) fired)")

        # 2b. Mid-duel the page is hidden (its window minimised): the game holds, the sound is
        # suspended, no frame is stepped and hardly any script runs. Shown again: TAP TO
        # CONTINUE, still holding; the tap that takes the cover away does not shoot.
        window = browser.send("Browser.getWindowForTarget", {"targetId": page.target})["windowId"]
        page.send("Performance.enable")
        held = game_state(page)
        if held[0] == "duel":
            browser.send("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "minimized"}})
            waited(page, "document.visibilityState === 'hidden'", 5)
            time.sleep(0.3)
            frames0, script0 = page.eval("Module.duelFrames"), script_seconds(page)
            time.sleep(2.0)
            frames1, script1 = page.eval("Module.duelFrames"), script_seconds(page)
            hidden_sound = page.eval(audio)
            away = game_state(page)
            check(frames1 == frames0 and script1 - script0 < 0.1 and hidden_sound == "suspended",
                  f"a hidden page steps no frame ({frames1 - frames0} in 2 s, {1000 * (script1 - script0):.0f} ms "
                  f"of script) and its sound is suspended ({hidden_sound})")
            browser.send("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "normal"}})
            waited(page, "document.visibilityState === 'visible'", 5)
            time.sleep(1.5)
            back = game_state(page)
            check(back[4] == "tap" and back[1:4] == held[1:4] == away[1:4] and page.eval(audio) == "suspended",
                  f"shown again: TAP TO CONTINUE, nothing moved meanwhile (shots, enemy, player {held[1:4]} -> "
                  f"{back[1:4]}), sound still suspended")
            if args.shots:
                save_full(page, os.path.join(args.shots, "tap-to-continue.png"))
            page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
            time.sleep(0.8)
            resumed = game_state(page)
            check(resumed[4] == "none" and resumed[1] == held[1] and page.eval(audio) == "running",
                  f"the tap takes the cover away and does not shoot (shots {held[1]} -> {resumed[1]}, "
                  f"sound {page.eval(audio)})")
        else:
            check(False, f"the duel went on to the hide and show check ({held})")

        # Two thumbs: a second finger lands while the first is down, then both lift, twice.
        # Every finger that lands is a shot (counted while the enemy lives: a shot may end the
        # duel; if this one ends too soon, the second duel is tried too).
        landed = two_fingers(page, shots)
        if args.shots:
            save_full(page, os.path.join(args.shots, "duel.png"))

        # 3. The duel played to its end screen (taps), then a reload right after the win: the
        # account saved at the win (a level further, its coins) comes back from IndexedDB.
        # An empty magazine takes a tap on its reload button (low in the middle; a tap elsewhere
        # then does nothing), as a player would: when taps stop firing, the taps sweep down there.
        deadline = time.monotonic() + 60
        last_shots, firing_at = None, time.monotonic()
        while time.monotonic() < deadline and not probe(page).startswith("end"):
            fields = probe(page).split()
            fired = fields[1] if len(fields) > 1 else ""
            if fired != last_shots:
                last_shots, firing_at = fired, time.monotonic()
            if time.monotonic() - firing_at > 1.5:
                for down in (0.74, 0.78, 0.82, 0.86):
                    page.tap(PHONE[0] / 2, PHONE[1] * down)
                    time.sleep(0.15)
                firing_at = time.monotonic()
            else:
                page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
            time.sleep(0.25)
        check(probe(page).startswith("end"), "tapping on, the duel reaches its end screen")
        time.sleep(0.3)
        if args.shots:
            save_full(page, os.path.join(args.shots, "end.png"))
        # Flushed, and no flush under way (one may be late; the reload then shows it).
        waited(page, "Module.duelStorage && !Module.duelStorage.busy && Module.duelStorage.flushes > 0", 10)
        before = read_file(page, "/data/SaveData.nak")
        # The remote configuration's answer, as a visit keeps it: its store address is the
        # rating prompt's link after the reload.
        store = "https://games.example/duel"
        page.eval("(() => { const s = Module.duelStorage.flushes; FS.writeFile('/data/remote_config.json', "
                  f"JSON.stringify({{store_url: '{store}'}})); Module.duelFlush(); return s; }})()")
        waited(page, "Module.duelStorage && !Module.duelStorage.busy && !Module.duelStorage.again", 10)
        page.send("Page.reload")
        page.wait_for("window.duelFirstFrameMs", timeout=60)
        after = read_file(page, "/data/SaveData.nak")
        configured = waited(page, f"UTF8ToString(Module._duel_page_store_link()) === '{store}'", 15)
        check(configured, "with an https store address in the remote configuration, the rating prompt opens it: "
              + str(page.eval("UTF8ToString(Module._duel_page_store_link())")))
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
        check(after is not None and after == before and account.get("Level", 0) >= 1 and account.get("Currency", 0) > 0,
              f"reloaded 0.3 s into the end screen of a win, the account is still there with the win's coins "
              f"(IndexedDB): level {account.get('Level')}, coins {account.get('Currency')}")

        # 3b. The second duel: one shot, the phone turned sideways (TURN YOUR PHONE UPRIGHT, the
        # duel held, taps do nothing), turned back (TAP TO CONTINUE), and shots strike again.
        page.wait_for("UTF8ToString(Module._duel_page_probe()).startsWith('menu')", timeout=30)
        time.sleep(1.0)
        page.tap(PHONE[0] / 2, PHONE[1] * 0.45)
        waited(page, "UTF8ToString(Module._duel_page_probe()).startsWith('duel')", 30)
        deadline = time.monotonic() + 20
        while game_state(page)[0] == "duel" and game_state(page)[1] == 0 and time.monotonic() < deadline:
            page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
            time.sleep(0.4)
        held = game_state(page)
        page.phone(PHONE[1], PHONE[0], 1)
        sideways = waited(page, "UTF8ToString(Module._duel_page_probe()).endsWith(' upright')", 5)
        if args.shots:
            save_full(page, os.path.join(args.shots, "turn-upright.png"))
        for _ in range(3):
            page.tap(PHONE[1] / 2, PHONE[0] / 2)
            time.sleep(0.2)
        turned = game_state(page)
        check(sideways and turned[1:4] == held[1:4],
              f"sideways on a phone: TURN YOUR PHONE UPRIGHT, the duel held, taps do nothing ({held[1:4]} -> {turned[1:4]})")
        page.phone(PHONE[0], PHONE[1], 1)
        upright = waited(page, "UTF8ToString(Module._duel_page_probe()).endsWith(' tap')", 5)
        page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
        time.sleep(0.5)
        enemy_before = game_state(page)[2]
        for _ in range(5):
            if game_state(page)[0] != "duel" or game_state(page)[2] < enemy_before:
                break
            page.tap(PHONE[0] / 2, PHONE[1] * 0.5)
            time.sleep(0.35)
        after_turn = game_state(page)
        check(upright and (after_turn[0] != "duel" or after_turn[2] < enemy_before),
              f"turned upright again, TAP TO CONTINUE, then shots strike (enemy {enemy_before} -> {after_turn[2]}, "
              f"{after_turn[0]})")
        if not landed and after_turn[0] == "duel":
            landed = two_fingers(page, after_turn[1])
        check(landed and all(a == 1 and b == 1 for a, b in landed),
              f"a second finger landing while the first is down shoots too (shots per finger: {landed})")

        # 3c. A second tab of the game: it gets the cover, the first tab's save is untouched;
        # PLAY HERE takes the game over, and the first tab then shows the same cover.
        kept = idb_file(page, "/data/SaveData.nak")
        second = browser.new_page()
        second.phone(PHONE[0], PHONE[1], 1)
        second.goto(base)
        second.wait_for("window.duelFirstFrameMs", timeout=60)
        other = waited(second, "UTF8ToString(Module._duel_page_probe()).endsWith(' othertab')", 10)
        if args.shots:
            save_full(second, os.path.join(args.shots, "other-tab.png"))
        time.sleep(1.0)
        check(other and idb_file(second, "/data/SaveData.nak") == kept and kept is not None,
              f"a second tab shows \"The game is open in another tab\" ({game_state(second)[4]}) and the first "
              f"tab's save is untouched")
        behind = behind_cover(second)
        check(behind[0] and behind[1] >= 8,
              f"behind that cover the second tab shows the game's menu, held ({game_state(second)[0]}, "
              f"{behind[1]} colours, {behind[2]} frames stepped in 1 s)")
        second.tap(PHONE[0] / 2, PHONE[1] * 0.5 + 50)  # PLAY HERE, under the title
        took = waited(second, "(() => { const p = UTF8ToString(Module._duel_page_probe()); "
                              "return p.endsWith(' none') && p.startsWith('menu'); })()", 15)
        browser.send("Target.activateTarget", {"targetId": page.target})
        lost = waited(page, "UTF8ToString(Module._duel_page_probe()).endsWith(' othertab')", 10)
        check(took and lost, f"PLAY HERE takes the game over ({game_state(second)[0]}, {game_state(second)[4]}); the first tab "
                             f"then shows the cover ({game_state(page)[4]})")
        second.close()
        back = waited(page, "UTF8ToString(Module._duel_page_probe()).endsWith(' tap')", 10)
        check(back, f"the second tab closed, the first gets the game back (TAP TO CONTINUE: {game_state(page)[4]})")
        page.wait_for("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)", timeout=30)

        # 3d. The game opened with the phone held sideways: TURN YOUR PHONE UPRIGHT over the
        # game's menu (not an empty screen), held; turned upright, TAP TO CONTINUE, and a tap
        # starts the duel.
        page.phone(PHONE[1], PHONE[0], 1)
        page.send("Page.reload")
        page.wait_for("window.duelFirstFrameMs", timeout=60)
        opened = waited(page, "UTF8ToString(Module._duel_page_probe()).endsWith(' upright')", 10)
        if args.shots:
            save_full(page, os.path.join(args.shots, "opened-sideways.png"))
        behind = behind_cover(page, PHONE[1], PHONE[0])
        check(opened and behind[0] and behind[1] >= 8,
              f"opened sideways, TURN YOUR PHONE UPRIGHT stands over the game's menu, held ({game_state(page)[0]}, "
              f"{behind[1]} colours, {behind[2]} frames stepped in 1 s)")
        page.phone(PHONE[0], PHONE[1], 1)
        upright = waited(page, "UTF8ToString(Module._duel_page_probe()).endsWith(' tap')", 5)
        page.tap(PHONE[0] / 2, PHONE[1] * 0.45)
        time.sleep(0.5)
        page.tap(PHONE[0] / 2, PHONE[1] * 0.45)
        started = waited(page, "UTF8ToString(Module._duel_page_probe()).startsWith('duel')", 20)
        check(upright and started, f"turned upright: TAP TO CONTINUE, then a tap starts the duel ({probe(page)})")

        # 4. The bot in the page against the desktop bot.
        want_lines, want_save, want_events = desktop_bot(args.desktop_duel)
        # The player's events as the player's page leaves them: its duel runs (and may log) until
        # it is gone, so they are read from a plain file of the same origin in between.
        page.goto(base + "page.css")
        page.wait_for("location.pathname.endsWith('/page.css') && document.readyState === 'complete'", 20)
        player_events = page.eval("localStorage.getItem('duel.events')")
        before_lines = len(page.console(("log",)))
        page.goto(base + BOT)
        seen = set()
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            shown = page.eval("(() => { try { return Module.duelBotResult !== undefined ? 'done' : "
                              "document.getElementById('status').textContent; } catch (e) { return ''; } })()") or ""
            if shown == "done":
                break
            if shown.startswith("The bot is playing"):
                seen.add(shown)
            time.sleep(0.05)
        status = page.eval("document.getElementById('status').textContent")
        check(len(seen) >= 2 and status.startswith("The bot is done: level ") and "3 of 3 duels" in status,
              f"the page shows the bot's progress ({len(seen)} states seen, at the end: {status!r})")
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
        got_events = (page.eval("localStorage.getItem('duel.bot.events')") or "").splitlines()
        check(got_events == want_events and len(want_events) > 3,
              f"the bot's events in local storage (duel.bot.events) are the desktop's {len(want_events)} events.jsonl lines")
        check(page.eval("localStorage.getItem('duel.events')") == player_events and player_events,
              "the player's events (duel.events) are left as they were")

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
        check(ok and read_file(offline, "/data/SaveData.nak") == after, "the bot left the player's save as it was")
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
