#!/usr/bin/env python3
"""The page in headless chromium (WebGL2 through SwiftShader, on the CPU) at a phone's viewport:
the download size of the page's files, the time to the first frame (on the machine's own
network, and throttled to a slow phone line: 1.6 Mbit/s down, 150 ms latency), and the frames
per second of a running duel. Targets: under 8 MB in all, first frame under 3 s (under 8 s on
the slow line), 60 fps or better.

    bench/web_page.py PAGE_DIR     (bench/web_page builds the page and runs this)

The duel's rate is measured paced by the browser's animation frames (what a player gets, at
most the display's 60 Hz) at 390 x 844 and pixel ratios 2 and 3 (drawn at 2, the page's cap),
each with the page's adaptive scene resolution and quality (after it has had time to settle)
and with the scene fixed at full size (?scale=1&quality=high); and with chromium's frame limit
off at ratio 1 (what the machine could draw). SwiftShader draws on the CPU, so the rate falls
with the pixel count and with the machine's load.
"""
import gzip
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import cdp  # noqa: E402
import web_serve  # noqa: E402

PHONE = (390, 844, 3)
FILES = ["index.html", "page.js", "page.css", "duel.js", "duel.wasm", "manifest.webmanifest", "sw.js",
         "icon-192.png", "icon-512.png"]
# A slow phone line: 1.6 Mbit/s down, 750 kbit/s up, 150 ms of latency per request.
SLOW_LINE = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 750e3 / 8}

COUNT_FRAMES = """new Promise((done) => {
  let n = 0; const t0 = performance.now();
  const tick = (t) => { n++; if (t - t0 < %d) requestAnimationFrame(tick); else done(n * 1000 / (t - t0)); };
  requestAnimationFrame(tick);
})"""


def duel_fps(chromium, base, extra, phone=PHONE, seconds=5, query="", settle=0.0):
    """The first frame's time, the duel's frames per second and what the page drew at."""
    browser = cdp.Browser(chromium, extra)
    try:
        page = browser.new_page()
        page.phone(*phone)
        page.goto(base + query)
        first = page.wait_for("window.duelFirstFrameMs", timeout=60)
        page.wait_for("UTF8ToString(Module._duel_page_probe()).startsWith('menu')", timeout=30)
        time.sleep(1.0)  # the menu takes taps once it is in
        page.tap(phone[0] / 2, phone[1] * 0.45)
        page.wait_for("UTF8ToString(Module._duel_page_probe()).startsWith('duel')", timeout=30)
        time.sleep(settle)  # the adaptive resolution steps every two seconds
        fps = page.eval(COUNT_FRAMES % (seconds * 1000), timeout=seconds + 30)
        look = page.eval("UTF8ToString(Module._duel_page_look())")
        return first, fps, look
    finally:
        browser.close()


def slow_first_frame(chromium, base):
    """Milliseconds to the first frame of a first visit over the slow line."""
    browser = cdp.Browser(chromium)
    try:
        page = browser.new_page()
        page.phone(*PHONE)
        page.send("Network.enable")
        page.send("Network.emulateNetworkConditions", SLOW_LINE)
        page.goto(base)
        return page.wait_for("window.duelFirstFrameMs", timeout=120)
    finally:
        browser.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    page_dir = sys.argv[1]
    chromium = cdp.find_chromium()
    if chromium is None:
        print("No chromium (apt-get install chromium)")
        return 1
    raw = gz = 0
    for f in FILES:
        with open(os.path.join(page_dir, f), "rb") as fh:
            data = fh.read()
        raw += len(data)
        gz += len(gzip.compress(data, 9))
        print(f"  {f:22} {len(data):>10,} bytes")
    print(f"download size: {raw / 1e6:.2f} MB in all ({gz / 1e6:.2f} MB gzip -9, as the server sends the "
          f"module and its script), target under 8 MB")

    server = web_serve.make_server(page_dir, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = web_serve.address(server, "127.0.0.1")
    med = lambda v: sorted(v)[len(v) // 2]
    unlimited = ("--disable-gpu-vsync", "--disable-frame-rate-limit")
    firsts = []
    for ratio in (2, 3):
        phone = (PHONE[0], PHONE[1], ratio)
        px = f"{round(PHONE[0] * min(ratio, 2))}x{round(PHONE[1] * min(ratio, 2))}"
        for label, query, settle in (("adaptive", "", 9.0), ("at 1", "?scale=1&quality=high", 1.0)):
            runs = []
            for _ in range(2):
                first, fps, look = duel_fps(chromium, base, (), phone, 4, query, settle)
                firsts.append(first)
                runs.append((fps, look))
            fps = [r[0] for r in runs]
            looks = ", ".join(sorted({r[1] for r in runs}))
            print(f"duel at {PHONE[0]}x{PHONE[1]}, pixel ratio {ratio} (drawn at {px}), {label}: {med(fps):.1f} fps "
                  f"paced by animation frames ({min(fps):.1f}-{max(fps):.1f}; scene scale and quality: {looks}); "
                  f"target 30 fps at ratio 2 adaptive")
    free = [duel_fps(chromium, base, unlimited, (PHONE[0], PHONE[1], 1), 4, "?scale=1&quality=high")[1] for _ in range(2)]
    print(f"duel at {PHONE[0]}x{PHONE[1]}, pixel ratio 1, at 1, frame limit off: {med(free):.1f} fps "
          f"({min(free):.1f}-{max(free):.1f})")
    print(f"first frame: {med(firsts):.0f} ms after the page was asked for (median of {len(firsts)}, a new browser "
          f"each, nothing cached; {min(firsts):.0f}-{max(firsts):.0f}), target under 3000 ms")
    slow = [slow_first_frame(chromium, base) for _ in range(3)]
    print(f"first frame over a 1.6 Mbit/s line with 150 ms latency: {med(slow):.0f} ms (median of 3, "
          f"{min(slow):.0f}-{max(slow):.0f}), target under 8000 ms")
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
