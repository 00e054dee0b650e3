#!/usr/bin/python3
"""The browser version's figures, in one run beside the native build's peer.

Targets: the page's files compressed as a server sends them <= 12 MB; navigation to the first
drawn boot frame <= 2 s in headless Chromium on 127.0.0.1; the frame time driving course 1 at
1280x720 in the browser <= 2x the native build's drawn frame; peak wasm heap <= 128 MB.

usage: bench_web.py [PAGE_FOLDER [NATIVE_BENCH]]
  defaults: build/web/game and build/default/bench/game/bench_game
"""
import gzip
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import web_page  # noqa: E402


def sizes(page):
    try:
        import brotli
    except ImportError:
        brotli = None
    rows = []
    for name in ("index.html", "index.js", "index.wasm", "index.data"):
        data = open(os.path.join(page, name), "rb").read()
        rows.append((name, len(data), len(gzip.compress(data, 9)), len(brotli.compress(data)) if brotli else None))
    return rows


def click(b, path):
    x, y = b.canvas_point(path)
    b.cdp("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
    time.sleep(0.1)
    for kind in ("mousePressed", "mouseReleased"):
        b.cdp("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
    time.sleep(0.2)


def key(b, down, code="ArrowUp", vk=38):
    b.cdp("Input.dispatchKeyEvent", {"type": "rawKeyDown" if down else "keyUp", "code": code, "key": code,
                                     "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})


def browser_figures(page):
    server = web_page.Server(page)
    b = web_page.Browser(width=1280, height=720)
    try:
        first = []
        for i in range(3):
            b.open(server.url(f"?data=bench{int(time.time())}{i}"))
            end = time.time() + 30
            while time.time() < end and not b.js("return window.Module && Module.vornFirstFrameMs || 0"):
                time.sleep(0.05)
            first.append(b.js("return Module.vornFirstFrameMs || null"))
        b.wait_for("scene", 1, 60)
        b.wait_game(1.5)
        click(b, "/MenuCanvas/MainMenuPanel/PlayButton")
        b.wait_for("active /MenuCanvas/GaragePanel", True, 60)
        b.wait_game(2.0)
        click(b, "/MenuCanvas/GaragePanel/SafeArea/SelectButton")
        b.wait_for("active /MenuCanvas/LevelSelectionPanel", True, 60)
        b.wait_game(1.0)
        click(b, "/MenuCanvas/LevelSelectionPanel/Levels/Slot1/Level")
        b.wait_for("scene", 2, 60)
        b.wait_for("active /DrivingCanvas/Controls/Gas", True, 60)
        key(b, True)
        time.sleep(1.0)
        b.js("Module.vornFrameMs = []; Module.vornRecordFrames = true; Module.vornT0 = performance.now();")
        time.sleep(6.0)
        frames = b.js("Module.vornRecordFrames = false; return Module.vornFrameMs;")
        interval = b.js("return (performance.now() - Module.vornT0) / Math.max(1, Module.vornFrameMs.length);")
        key(b, False)
        speed = b.probe("pose /Cars/Car0")
        heap = b.js("return Module.HEAP8 ? Module.HEAP8.buffer.byteLength : null;")
        return first, frames, interval, heap, speed
    finally:
        b.quit()
        server.stop()


def native_figures(bench):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    out = subprocess.run([bench, "--benchmark_filter=BM_DrivingFrame(Drawn|Headless)/0$", "--benchmark_format=json"],
                         env=env, capture_output=True, text=True, check=True).stdout
    return {b["name"]: (b["real_time"], b["cpu_time"], b["time_unit"]) for b in json.loads(out)["benchmarks"]}


def ms(value, unit):
    return value / {"ns": 1e6, "us": 1e3, "ms": 1.0, "s": 1e-3}[unit]


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/web/game"))
    bench = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build/default/bench/game/bench_game")
    rows = sizes(page)
    print("download (bytes):        raw       gzip -9     brotli")
    for name, raw, gz, br in rows:
        print(f"  {name:12} {raw:12,} {gz:12,} {br if br is None else format(br, ','):>12}")
    total_gz = sum(r[2] for r in rows)
    print(f"  total gzip {total_gz / 1e6:.2f} MB (target <= 12 MB); largest: {max(rows, key=lambda r: r[2])[0]}")

    first, frames, interval, heap, pose = browser_figures(page)
    print(f"navigation to first drawn frame: {', '.join(f'{f:.0f}' for f in first)} ms (target <= 2000 ms)")
    browser_ms = statistics.mean(frames)
    print(f"browser frame, driving course 1 at 1280x720: mean {browser_ms:.2f} ms, median "
          f"{statistics.median(frames):.2f} ms CPU on the page's thread over {len(frames)} frames; "
          f"{interval:.0f} ms between frames (the software rasterizer in the browser's GPU process)")
    print(f"peak wasm heap: {heap / 2**20:.1f} MB (target <= 128 MB)")
    native = native_figures(bench)
    for name, (real, cpu, unit) in sorted(native.items()):
        print(f"native {name}: {ms(real, unit):.2f} ms real, {ms(cpu, unit):.2f} ms CPU")
    drawn = native.get("BM_DrivingFrameDrawn/0")
    if drawn:
        # CPU of the game's own thread on both sides; the rasterizers (SwiftShader in the
        # browser, llvmpipe natively) run on threads of their own.
        print(f"browser / native frame CPU: {browser_ms / ms(drawn[1], drawn[2]):.2f}x (target <= 2x); "
              f"frame interval browser / native drawn: {interval / ms(drawn[0], drawn[2]):.2f}x")


if __name__ == "__main__":
    main()
