#!/usr/bin/python3
"""The game's page in a real browser (headless Chromium on SwiftShader's WebGL 2).

usage: test_web.py PAGE_FOLDER SOURCE_ROOT [unittest options]
VORN_UPDATE_GOLDENS=1 rewrites the browser's own golden pictures in tests/web/golden.
"""
import io
import os
import sys
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

PAGE = SOURCE = None


def store():
    """A save store of its own per run, so runs never share saves."""
    return "t" + uuid.uuid4().hex[:12]


def compare(actual_png, golden_path, channel_tolerance, max_bad_fraction, size=None):
    """Compares a PNG with a stored one; returns (ok, message). Writes NAME.actual.png and
    NAME.diff.png beside the test's working folder on failure."""
    from PIL import Image, ImageChops

    actual = Image.open(io.BytesIO(actual_png)).convert("RGB")
    if size and actual.size != size:
        actual = actual.resize(size, Image.LANCZOS)
    name = os.path.splitext(os.path.basename(golden_path))[0]
    update = os.environ.get("VORN_UPDATE_GOLDENS", "0") not in ("", "0")
    if update and "/tests/web/" in golden_path:
        actual.save(golden_path)
        return True, "rewritten"
    golden = Image.open(golden_path).convert("RGB")
    if golden.size != actual.size:
        actual.save(name + ".actual.png")
        return False, f"{name}: size {actual.size} instead of {golden.size}"
    diff = ImageChops.difference(actual, golden)
    bands = diff.split()
    worst = ImageChops.lighter(ImageChops.lighter(bands[0], bands[1]), bands[2])
    bad_mask = worst.point(lambda v: 255 if v > channel_tolerance else 0)
    bad = sum(1 for v in bad_mask.getdata() if v)
    fraction = bad / (golden.size[0] * golden.size[1])
    if fraction <= max_bad_fraction:
        return True, f"{name}: {fraction:.4f} of the pixels differ"
    actual.save(name + ".actual.png")
    red = Image.new("RGB", golden.size, (255, 0, 0))
    Image.composite(red, Image.blend(golden, Image.new("RGB", golden.size), 0.6), bad_mask).save(name + ".diff.png")
    return False, (f"{name}: {fraction:.4f} of the pixels differ by more than {channel_tolerance} "
                   f"(at most {max_bad_fraction} allowed); see {os.path.abspath(name)}.actual.png / .diff.png")


class Page(unittest.TestCase):
    """One server for the page's folder; each test opens a browser of the size it needs."""

    @classmethod
    def setUpClass(cls):
        cls.server = web_page.Server(PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def browser(self, **kw):
        b = web_page.Browser(**kw)
        self.addCleanup(b.quit)
        return b

    def run_script(self, b, script, data, seconds=240):
        b.open(self.server.url(f"?script={script}&data={data}"))
        title = b.wait_title(seconds)
        self.assertEqual(title, "PASS", f"{script}: {title}\n" + "\n".join(b.logs()[-15:]))


class Scenarios(Page):
    """The scenario scripts run inside the page, on the browser's storage."""

    def test_scripts_pass_in_the_page(self):
        b = self.browser()
        for script in ("tests/scenarios/boot.scn",              # boot to the menu
                       "tests/scenarios/menu_whole_road.scn",   # fresh install to level 2 open
                       "tests/scenarios/menu_buy_car.scn",      # a car purchase
                       "tests/scenarios/level1_autopilot.scn"):
            with self.subTest(script=script):
                self.run_script(b, script, store())

    def test_a_failing_script_names_its_failure_in_the_title(self):
        b = self.browser()
        for query, expected in (
                ("?script=tests/web/no_such.scn", "FAIL: tests/web/no_such.scn: cannot open the script"),
                ("?script=../etc/passwd", "FAIL: ../etc/passwd: a script path may not leave the served folder")):
            with self.subTest(query=query):
                b.open(self.server.url(query + "&data=" + store()))
                self.assertEqual(b.wait_title(60), expected)
                self.assertTrue(any(expected in line for line in b.logs()), "the console has the same line")


class Saves(Page):
    def test_a_purchase_survives_a_reload(self):
        b = self.browser()
        data = store()
        self.run_script(b, "tests/web/persist_buy.scn", data)
        # A fresh page load on the same store: only IndexedDB carries the purchase over.
        self.run_script(b, "tests/web/persist_check.scn", data)

    def test_stores_are_separate(self):
        b = self.browser()
        self.run_script(b, "tests/web/persist_buy.scn", store())
        b.open(self.server.url(f"?script=tests/web/persist_check.scn&data={store()}"))
        self.assertTrue(b.wait_title(120).startswith("FAIL: "), "another store starts fresh")

    def test_refused_storage_says_so_on_the_menu_and_plays_on(self):
        refuse = ("Object.defineProperty(window, 'indexedDB', {get: function () {"
                  " return {open: function () { throw new DOMException('refused', 'SecurityError'); }}; }});")
        b = self.browser(before_load=refuse)
        b.open(self.server.url(f"?data={store()}"))
        b.wait_for("scene", 1, 60)
        b.wait_for("active /MenuCanvas/StorageNote", True, 60)
        self.assertEqual(b.probe("text /MenuCanvas/StorageNote/Text"), "progress will not be saved in this browser")
        logs = "\n".join(b.logs())
        self.assertIn("progress will not be saved in this browser", logs)
        self.assertNotIn("Aborted", logs)
        # Still a game: PLAY opens the garage.
        b.js("Module.canvas.dispatchEvent(new MouseEvent('mousemove'));")
        x, y = b.canvas_point("/MenuCanvas/MainMenuPanel/PlayButton")
        b.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x, "y": y,
                                                               "button": "left", "clickCount": 1})
        b.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y,
                                                               "button": "left", "clickCount": 1})
        b.wait_for("active /MenuCanvas/GaragePanel", True, 60)


class Links(Page):
    """The menu's links from a click: privacy opens a new tab, share reaches the browser."""

    def click(self, b, path):
        x, y = b.canvas_point(path)
        b.cdp("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        for kind in ("mousePressed", "mouseReleased"):
            b.cdp("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def test_privacy_opens_a_tab_and_share_reaches_the_browser(self):
        # The page's own record of what it asked the browser for; the calls still go through.
        record = ("window.vornOpened = []; var open0 = window.open; window.open = function (u, t) {"
                  " window.vornOpened.push([u, t]); return open0.apply(window, arguments); };")
        b = self.browser(before_load=record)
        b.open(self.server.url(f"?data={store()}"))
        b.wait_for("scene", 1, 60)
        b.wait_game(1.5)
        self.click(b, "/MenuCanvas/MainMenuPanel/PrivacyButton")
        end = time.time() + 10
        while time.time() < end and not b.js("return window.vornOpened.length"):
            time.sleep(0.1)
        self.assertEqual(b.js("return window.vornOpened;"), [["https://vornstunt.example/privacy", "_blank"]])
        self.assertEqual(len(b.driver.window_handles), 2, "a new tab")
        first = b.driver.current_window_handle
        b.driver.switch_to.window([h for h in b.driver.window_handles if h != first][0])
        b.driver.close()
        b.driver.switch_to.window(first)  # back in front: the page draws again
        time.sleep(0.5)
        self.click(b, "/MenuCanvas/MainMenuPanel/ShareButton")
        end = time.time() + 10
        while time.time() < end and not any("share: " in line for line in b.logs()):
            time.sleep(0.1)
        share = [line for line in b.logs() if "share: " in line]
        self.assertTrue(share, "the share request reached the page")
        self.assertRegex(share[0], "share sheet|clipboard")


class Pictures(Page):
    def test_main_menu_matches_the_desktop_picture(self):
        b = self.browser(width=640, height=360)
        data = store()
        self.run_script(b, "tests/web/menu_coins.scn", data)
        b.open(self.server.url(f"?data={data}"))
        b.wait_for("scene", 1, 60)
        b.wait_game(2.0)  # the panels' entrance animations settle
        ok, message = compare(b.screenshot_png(), os.path.join(SOURCE, "tests/Assets/Scripts/golden/menu_main.png"),
                              channel_tolerance=40, max_bad_fraction=0.03)
        self.assertTrue(ok, message)

    def test_portrait_shows_the_turn_hint_instead_of_the_game(self):
        b = self.browser(width=412, height=915, dpr=2.6, mobile=True)
        b.open(self.server.url(f"?data={store()}"))
        b.wait_for("scene", 0, 60)
        covering = b.js("var e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);"
                        "return e.closest('#turn') ? 'hint' : e.id;")
        self.assertEqual(covering, "hint")
        self.assertIn("Turn your phone", b.js("return document.getElementById('turn').innerText;"))
        b.resize(915, 412, 2.6, True)
        time.sleep(0.3)
        self.assertEqual(b.js("return document.elementFromPoint(innerWidth / 2, innerHeight / 2).id;"), "canvas")


class PhoneByTouch(Page):
    """A phone-sized landscape page played with fingers, from the menu to driving."""

    def test_touch_play_pick_level_then_gas_and_steer_together(self):
        b = self.browser(width=915, height=412, dpr=2.6, mobile=True)
        b.open(self.server.url(f"?data={store()}"))
        b.wait_for("scene", 1, 60)
        b.wait_game(2.0)
        self.golden(b, "phone_menu")
        # The canvas is sized in device pixels, not CSS pixels.
        size = b.js("return [Module.canvas.width, Module.canvas.height];")
        self.assertLessEqual(abs(size[0] - 915 * 2.6), 1, size)
        self.assertLessEqual(abs(size[1] - 412 * 2.6), 1, size)

        # Sound plays after the first tap (headless Chromium lets it start before one, so
        # only the after is seen here).
        audio = "return Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none';"
        b.tap("/MenuCanvas/MainMenuPanel/PlayButton")
        b.wait_for("active /MenuCanvas/GaragePanel", True, 60)
        self.assertEqual(b.js(audio), "running")
        b.wait_game(1.0)
        b.tap("/MenuCanvas/GaragePanel/SafeArea/CarButton0")
        b.tap("/MenuCanvas/GaragePanel/SafeArea/SelectButton")
        b.wait_for("active /MenuCanvas/LevelSelectionPanel", True, 60)
        b.wait_game(1.0)
        b.tap("/MenuCanvas/LevelSelectionPanel/Levels/Slot1/Level")
        b.wait_for("scene", 2, 60)
        b.wait_for("active /DrivingCanvas/Controls/Gas", True, 60)
        b.wait_game(1.0)
        self.golden(b, "phone_hud")

        start = b.probe("pose /Cars/Car0")
        gas = b.canvas_point("/DrivingCanvas/Controls/Gas")
        right = b.canvas_point("/DrivingCanvas/Controls/Right")
        # One thumb on GAS, then the other on the right arrow while GAS stays held, until the
        # car has gone some way and turned (software drawing at phone resolution gives a few
        # frames a second, and game time follows, so this waits on the car, not the clock).
        b.touch("touchStart", [(1, *gas)])
        time.sleep(1.0)
        b.touch("touchStart", [(1, *gas), (2, *right)])
        moved = turn = 0.0
        end = time.time() + 60
        while time.time() < end and (moved <= 3.0 or abs(turn) <= 0.05):
            time.sleep(0.5)
            held = b.probe("pose /Cars/Car0")
            moved = ((held[0] - start[0]) ** 2 + (held[2] - start[2]) ** 2) ** 0.5
            turn = start[3] * held[4] - start[4] * held[3]  # sine of the heading change
        b.touch("touchEnd", [(1, *gas)])
        b.touch("touchEnd", [])
        self.assertGreater(moved, 3.0, f"the car moved {moved:.2f} m")
        self.assertGreater(abs(turn), 0.05, f"the car turned (heading change sine {turn:.3f})")

        # No orientation sensor here: tilt falls back to the arrows, and the settings say so.
        b.tap("/GameplayCanvas/SettingsButton")
        b.wait_for("active /PanelCanvas/SettingsPanel", True, 60)
        b.wait_game(1.0)
        b.tap("/PanelCanvas/SettingsPanel/Card/Scheme1")
        b.wait_for("active /PanelCanvas/SettingsPanel/Card/TiltNote", True, 30)
        self.assertIn("arrows", b.probe("text /PanelCanvas/SettingsPanel/Card/TiltNote"))
        b.tap("/PanelCanvas/SettingsPanel/Card/Done")
        b.wait_for("timeScale", 1.0, 60)
        b.wait_for("active /DrivingCanvas/Controls/Right", True, 30)

        # Another tab in front: the drive pauses as Escape pauses it.
        self.assertEqual(b.probe("timeScale"), 1.0)
        first = b.driver.current_window_handle
        b.driver.switch_to.new_window("tab")
        time.sleep(0.5)
        b.driver.close()
        b.driver.switch_to.window(first)
        b.wait_for("timeScale", 0.0, 60)
        b.wait_for("active /PanelCanvas/PausePanel", True, 60)
        self.assertEqual(b.js("return Module.vornHiddenAudio;"), "suspended", "muted while hidden")
        self.assertEqual(b.js(audio), "running", "sound again in front")
        self.assertNotIn("Aborted", "\n".join(b.logs()))

    def golden(self, b, name):
        ok, message = compare(b.screenshot_png(), os.path.join(SOURCE, "tests/web/golden", name + ".png"),
                              channel_tolerance=40, max_bad_fraction=0.03)
        self.assertTrue(ok, message)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PAGE, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = web_page.missing_tools()
    if missing:
        print("*" * 72 + f"\nSKIPPING THE BROWSER TESTS: {', '.join(missing)} cannot be found "
              "(bash tools/deps.sh --web installs them)\n" + "*" * 72)
        sys.exit(web_page.SKIP)
    if not os.path.exists(os.path.join(PAGE, "index.wasm")):
        sys.exit(f"no page in {PAGE} (bash tools/web.sh --no-serve builds it)")
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
