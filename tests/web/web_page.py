"""The built page in headless Chromium: a server on 127.0.0.1, a browser, and the game's probe.

Shared by the browser tests (test_web.py) and the browser benchmark (bench/web/bench_web.py).
"""
import functools
import http.server
import json
import os
import shutil
import threading
import time

SKIP = 77  # CTest's skip code: a tool of the browser tests cannot be had here


def missing_tools():
    """What the browser tests need and this machine lacks (empty when all is there)."""
    missing = []
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.path.exists(tool):
            missing.append(tool)
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    return missing


class _Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Server:
    """Serves the page's folder on 127.0.0.1 on a free port, until stopped."""

    def __init__(self, folder):
        handler = functools.partial(_Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/index.html{query}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium on SwiftShader's WebGL 2, sized like a screen of `width` x `height`
    CSS pixels at `dpr`; `mobile` turns on touch and the phone's viewport rules."""

    def __init__(self, width=1280, height=720, dpr=1.0, mobile=False, before_load=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
                    "--ignore-gpu-blocklist", "--autoplay-policy=user-gesture-required",
                    f"--window-size={width},{height}", "--disable-features=Translate",
                    "--no-first-run", "--no-default-browser-check", "--lang=zh-CN"):
            options.add_argument(arg)
        # Chinese, as the desktop's pictures and scripts are: the page's language follows
        # the browser's.
        options.add_experimental_option("prefs", {"intl.accept_languages": "zh-CN,zh"})
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.profile = None
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(120)
        self.driver.set_page_load_timeout(120)
        self.resize(width, height, dpr, mobile)
        if mobile:
            self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        if before_load:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
        self.console = []

    def resize(self, width, height, dpr=1.0, mobile=False):
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": dpr, "mobile": mobile,
                  "screenOrientation": {"type": "landscapePrimary" if width >= height else "portraitPrimary",
                                        "angle": 90 if width >= height else 0}})

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})

    def open(self, url):
        self.driver.get(url)

    def js(self, code, *args):
        return self.driver.execute_script(code, *args)

    def logs(self):
        self.console += [e["message"] for e in self.driver.get_log("browser")]
        return self.console

    def wait_title(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            title = self.driver.title
            if title == "PASS" or title.startswith("FAIL"):
                return title
            time.sleep(0.2)
        return self.driver.title

    def probe(self, what):
        """A value of the running game (see vorn_web_probe), or None."""
        text = self.js("return (window.Module && Module.calledRun && Module._vorn_web_probe)"
                       " ? Module.ccall('vorn_web_probe', 'string', ['string'], [arguments[0]]) : 'null';", what)
        return json.loads(text)

    def wait_for(self, what, expected, seconds):
        end = time.time() + seconds
        got = None
        while time.time() < end:
            got = self.probe(what)
            if got == expected:
                return got
            time.sleep(0.1)
        raise AssertionError(f"{what}: expected {expected!r} within {seconds} s, got {got!r}")

    def wait_game(self, seconds, limit=120):
        """Waits until `seconds` of game time have passed (slow software drawing stretches it)."""
        start = self.probe("time")
        end = time.time() + limit
        while time.time() < end and self.probe("time") < start + seconds:
            time.sleep(0.05)

    def canvas_point(self, path):
        """The CSS pixel position of an interface element's centre."""
        frac = self.probe("centre " + path)
        if frac is None:
            raise AssertionError(f"no element at {path}")
        rect = self.js("var r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
        return rect[0] + frac[0] * rect[2], rect[1] + frac[1] * rect[3]

    def touch(self, kind, points):
        """Touch events as a finger sends them: kind touchStart/touchMove/touchEnd, with
        every finger still down listed in `points` as (id, x, y)."""
        self.cdp("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1} for i, x, y in points]})

    def tap(self, path):
        x, y = self.canvas_point(path)
        self.touch("touchStart", [(0, x, y)])
        time.sleep(0.15)
        self.touch("touchEnd", [])
        time.sleep(0.1)

    def screenshot_png(self):
        """The page as a PNG at device pixels."""
        import base64
        shot = self.cdp("Page.captureScreenshot", {"format": "png", "fromSurface": True, "captureBeyondViewport": False})
        return base64.b64decode(shot["data"])

    def quit(self):
        try:
            self.driver.quit()
        finally:
            if self.profile:
                shutil.rmtree(self.profile, ignore_errors=True)
