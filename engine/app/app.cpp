/*
 * Turns a command line into one run of the game and a process exit code. The arguments are parsed
 * into options, the game's data files are checked, and then the first mode that applies is taken:
 * a script, the demo, a window, a screenshot or a plain headless run. Scripts and the demo share
 * one path that drives replaceable sessions through a table of hooks, while the other modes share
 * a single session. The signal handlers must be in place before any of this, since the loops here
 * poll the flag they set between frames.
 */
#include "engine/app/app.h"

#include <SDL.h>
#include <signal.h>
#include <chrono>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/recording_audio.h"
#include "engine/platform/recording_platform.h"
#include "engine/prefs/data_dir.h"
#include "engine/render/quality.h"
#ifdef __EMSCRIPTEN__
#include "engine/app/web_app.h"
#endif

namespace vorn {

// The limits and defaults in this text are typed by hand. A change to a range in parseCommandLine
// or to a default in AppOptions needs the same change here.
std::string commandLineHelp(const std::string& program) {
  return "Usage: " + program + R"( [options]

Starts the game at its boot screen in a window. Without a display it says so and stops;
--headless runs it without a window.

Options:
  --help                 show this text
  --version              show the version
  --headless             run without a window (fixed 1/60 s frames)
  --seconds N            headless: run N game seconds (0 to 10000000), then quit
  --demo                 headless: play through the menus and a course, printing what happens
  --script FILE          run a scenario script headless; exit 0 when every expectation held
  --help-script          list the scenario script commands
  --sound                with --script: play through the sound device, one frame per 1/60 s
  --lang zh|en           interface language (default: from LANG / LC_ALL; zh when unset)
  --screenshot FILE      draw offscreen after --seconds N (default 1) and write a PNG
  --data-dir DIR         keep saved data in DIR (default $XDG_DATA_HOME/vornstunt)
  --asset-root DIR       folder holding Assets/ (default: ../share/vornstunt beside the
                         program when installed, else the source tree it was built from)
  --ads SETTINGS         simulated ad network, e.g. "interstitial.fill=0.8,rewarded.latency=1.5"
  --quality PRESET       graphics for this run only: low, medium or high (the settings
                         panels choose the saved one)
  --frames N             in a window: quit after N frames, saying when the first was shown
  --fullscreen           start in fullscreen (F11 toggles)
  --size WxH             window size (default 1280x720)
)";
}

// Reads left to right and stops at the first bad argument, so "--help --bogus" is an error and
// shows no help. A repeated option overwrites the earlier value. Conflicting modes are accepted
// here; the order of the tests in runApp decides which one wins.
Result<AppOptions> parseCommandLine(const std::vector<std::string>& args) {
  AppOptions o;
  std::string error;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value, whatever it looks like, and moves `i` past it so the
    // loop does not read it as an option. With "--lang --demo" the value is "--demo", which the
    // language check then refuses. When nothing follows, `error` is set and `out` is left as it
    // was.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--help-script")
      o.helpScript = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--demo")
      o.demo = true;
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--sound")
      o.sound = true;
    else if (a == "--lang") {
      if (!value(v)) return fail(error);
      if (v != "zh" && v != "en") return fail("--lang needs zh or en, got \"" + v + "\"");
      o.lang = v;
    } else if (a == "--seconds") {
      if (!value(v)) return fail(error);
      char* end = nullptr;
      // strtod sets errno on overflow or underflow but never clears it, so a value left by an
      // earlier call would make a good number look out of range.
      errno = 0;
      const double s = std::strtod(v.c_str(), &end);
      // NaN and infinity parse as numbers but would run for ever.
      if (v.empty() || !end || *end || errno == ERANGE || !std::isfinite(s) || s < 0 || s > 1e7) {
        return fail("--seconds needs a number of seconds from 0 to 10000000, got \"" + v + "\"");
      }
      o.seconds = s;
    } else if (a == "--data-dir") {
      if (!value(v)) return fail(error);
      o.dataDir = v;
    } else if (a == "--asset-root") {
      if (!value(v)) return fail(error);
      o.assetRoot = v;
    } else if (a == "--script") {
      if (!value(o.script)) return fail(error);
      std::error_code ec;
      // On Linux a folder can be opened for reading, so the stream test below might let one
      // through. The error_code form does not throw: a path that does not exist gives false here
      // and is reported by that test.
      if (std::filesystem::is_directory(o.script, ec)) {
        return fail("--script " + o.script + ": is a folder, not a script");
      }
      if (!std::ifstream(o.script)) {
        return fail("--script " + o.script + ": cannot be read (" + std::strerror(errno) + ")");
      }
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return fail(error);
    } else if (a == "--ads") {
      if (!value(o.ads)) return fail(error);
    } else if (a == "--quality") {
      if (!value(v)) return fail(error);
      // Parsed only to check the word; the text itself is what the session options carry.
      if (!parseQuality(v)) {
        error = "--quality needs low, medium or high, got \"" + v + "\"";
        return fail(error);
      }
      o.quality = v;
    } else if (a == "--frames") {
      if (!value(v)) return fail(error);
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // No errno test is needed: a number too big for long comes back as LONG_MAX, above the upper
      // limit, and an empty value comes back as 0, below the lower one.
      if (!end || *end || n < 1 || n > 100000000) {
        error = "--frames needs a number of frames (1 or more), got \"" + v + "\"";
        return fail(error);
      }
      o.frames = n;
    } else if (a == "--size") {
      if (!value(v)) return fail(error);
      // strtol, not sscanf: sscanf's %d is undefined past the int range.
      const char* p = v.c_str();
      char* end = nullptr;
      errno = 0;
      const long w = std::strtol(p, &end, 10);
      // For "1280x720", `end` stops at the "x", `q` points at "720" and the second strtol must
      // reach the end of the text. "x720" fails because no digits were read before the "x",
      // "1280x" because none follow it, and "1280x720p" because a letter is left over.
      const bool sep = end != p && (*end == 'x' || *end == 'X');
      const char* q = sep ? end + 1 : end;
      const long h = sep ? std::strtol(q, &end, 10) : 0;
      if (!sep || end == q || *end || errno == ERANGE || w < 160 || h < 120 || w > 16384 || h > 16384) {
        error = "--size needs WIDTHxHEIGHT (at least 160x120), got \"" + v + "\"";
        return fail(error);
      }
      // Both numbers are at most 16384 by now, so the narrowing to int loses nothing.
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else {
      error = "unknown option \"" + a + "\" (see --help)";
      return fail(error);
    }
  }
  return o;
}

namespace {

// The type C and C++ allow a signal handler to write; volatile makes the loops read it afresh each
// time. It is never set back to 0, so one signal ends whichever loop sees it next.
volatile std::sig_atomic_t gStop = 0;
extern "C" void onStopSignal(int) { gStop = 1; }

// Ctrl-C and kill end the run between frames, so the last frame is finished and committed.
// SA_RESETHAND: a second signal ends a run that no longer answers, the usual way.
void installStopHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // SDL would turn them into a quit event that only the window loop reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// A variable that is set but empty counts as unset. This only looks at the environment; a display
// that is named but cannot be reached is found out when the window loop starts SDL's video.
bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::filesystem::path makeTempDataDir() {
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and `tmpl` then holds
  // the name of the folder it created.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vornstunt-script-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return std::filesystem::temp_directory_path() / "vornstunt-script";
  return tmpl;
}

}  // namespace

bool stopRequested() { return gStop != 0; }

// Test doubles are forced on whatever `base` says, so vibrations and opened links are recorded for
// the script to check. The hooks capture this function's locals by reference and must not be
// called after it returns.
int runScript(const std::string& path, const SessionOptions& base, const GameDescription& game) {
  SessionOptions options = base;
  options.testDoubles = true;
  options.launchBrowser = false;
  std::unique_ptr<GameSession> session = std::make_unique<GameSession>(options, game.configure);
  // Game commands get this function rather than a session reference, because a restart destroys
  // the session and builds another; a kept reference would dangle.
  auto current = [&]() -> GameSession& { return *session; };

  ScenarioRunner::Hooks h;
  h.runtime = [&]() -> Runtime& { return session->runtime(); };
  h.boot = [&] { session->boot(); };
  h.restart = [&] {
    // The old session must be gone before the new one is built. Its destructor commits the save
    // the new one will open, and puts back the log recorder that was there before it; in the other
    // order it would take the recorder away from the new session.
    session.reset();
    session = std::make_unique<GameSession>(options, game.configure);
    session->boot();
  };
  // Heard through a device, the frames keep to the clock so the sound lasts as the run does.
  auto next = std::chrono::steady_clock::now();
  h.frame = [&] {
    if (stopRequested()) {
      // Stopped from outside: what is saved stays saved, and the script did not pass.
      session.reset();
      std::cerr << path << ": stopped by a signal before the end\n";
      std::exit(1);
    }
    // The step is fixed whatever the real time taken, so a script sees the same frame times on a
    // slow machine as on a fast one.
    session->frame(1.f / 60.f);
    if (!options.realAudio) return;
    // The deadline advances from the last deadline, not from now, so a slow frame is made up for.
    // If the first frame ends at 20 ms, past its 16.667 ms mark, it does not sleep, and the second
    // still aims at 33.334 ms.
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  };
  h.mark = [&] { session->mark(); };
  h.soundCount = [&](const std::string& name) { return session->audio().oneShotCount(name); };
  h.soundClips = [&] {
    std::vector<std::string> names;
    for (const AudioClip* c : session->audio().clips()) names.push_back(c->name);
    return names;
  };
  h.listenerVolume = [&] { return session->audio().listenerVolume(); };
  h.sourceVolume = [&](SceneObject& o) -> std::optional<float> {
    if (auto* s = o.getComponent<AudioSource>()) return s->volume();
    return std::nullopt;
  };
  // The recording platform exists in every session made here, because test doubles are on. The
  // audio recorder does not when a sound device is open, so the sound hooks ask the audio system
  // instead.
  h.vibrations = [&] { return session->recordingPlatform()->vibrations(); };
  h.lastUrl = [&] { return session->recordingPlatform()->lastUrl(); };
  h.clipboard = [&] { return session->platform().getClipboard(); };
  h.quitRequested = [&] { return session->quitRequested(); };
  h.setPrefInt = [&](const std::string& k, int v) { session->prefs().setInt(k, v); };
  h.setPrefFloat = [&](const std::string& k, float v) { session->prefs().setFloat(k, v); };
  h.getPref = [&](const std::string& k, bool isInt) -> std::optional<nlohmann::json> {
    Prefs& p = session->prefs();
    if (!p.hasKey(k)) return std::nullopt;
    // A typed store: the other type reads as its default, so probe with two defaults.
    if (isInt) {
      // An int 3 reads as 3 both times and is returned. A float stored under the key reads as 0
      // and then 1, and the mismatch means "not an int". A stored 0 still passes, as it gives 0
      // whichever default is used.
      const int a = p.getInt(k, 0), b = p.getInt(k, 1);
      if (a != b) return std::nullopt;
      return nlohmann::json(a);
    }
    const float a = p.getFloat(k, 0.f), b = p.getFloat(k, 1.f);
    if (a != b) return std::nullopt;
    return nlohmann::json(a);
  };
  ScenarioRunner runner(h);
  if (game.scriptCommands) game.scriptCommands(runner, current);
  const bool ok = runner.runFile(path);
  // Closes the session, with its final commit, before the result is reported. From here `session`
  // is null, so the hooks must not run again.
  session.reset();
  return ok ? 0 : 1;
}

// Exit codes: 2 for a bad command line, 1 for a run that failed, 0 otherwise. Help, version and
// the script command list are answered before the data check, so they work with no assets
// installed.
int runApp(int argc, char** argv, const GameDescription& game) {
#ifdef __EMSCRIPTEN__
  // The page, not a command line, says what to run.
  (void)argc;
  (void)argv;
  return runWebApp(game);
#endif
  installStopHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parseCommandLine(args);
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "vornstunt";
  if (!parsed) {
    std::cerr << program << ": " << parsed.error() << "\n";
    return 2;
  }
  AppOptions o = *parsed;
  if (o.help) {
    std::cout << commandLineHelp(program);
    return 0;
  }
  if (o.version) {
    std::cout << game.name << " " << game.version << "\n";
    return 0;
  }
  SessionOptions s;
  s.assetRoot = findAssetRoot(o.assetRoot, argc > 0 ? argv[0] : nullptr);
  s.scenes = game.scenes;
  s.adsSettings = o.ads;
  s.quality = o.quality;
  // Matters only to scripts: a session without test doubles tries to open the sound device either
  // way.
  s.realAudio = o.sound;
  s.language = o.lang;
  s.windowSize = {static_cast<float>(o.width), static_cast<float>(o.height)};
  if (o.helpScript) {
    ScenarioRunner::Hooks none;
    // This runner only prints its command list. Its hooks and the session function passed below
    // are empty, so game.scriptCommands may store that function but must not call it while
    // registering.
    ScenarioRunner runner(none);
    if (game.scriptCommands) game.scriptCommands(runner, nullptr);
    std::cout << runner.help();
    return 0;
  }
  std::vector<std::string> required = game.scenes;
  required.insert(required.end(), game.requiredFiles.begin(), game.requiredFiles.end());
  // Checked before a session exists, so a broken install is reported by file name; only the first
  // missing or unreadable file is named.
  if (auto missing = missingGameData(s.assetRoot, required)) {
    std::cerr << program << ": the game's data is incomplete: " << *missing
              << " (reinstall the game, or point --asset-root at the folder holding Assets/)\n";
    return 1;
  }
  // A script wins over --demo, --headless and --screenshot. Without --data-dir it gets a temporary
  // save, so it does not touch the player's; naming a folder lets one run continue from another's
  // save.
  if (!o.script.empty()) {
    s.dataDir = o.dataDir.empty() ? makeTempDataDir() : o.dataDir;
    return runScript(o.script, s, game);
  }
  if (o.demo && !game.demoScript.empty()) {
    if (auto missing = missingGameData(s.assetRoot, {game.demoScript})) {
      std::cerr << program << ": the game's data is incomplete: " << *missing
                << " (reinstall the game, or point --asset-root at the folder holding Assets/)\n";
      return 1;
    }
    // The demo plays on a save of its own, so it never spends the player's coins.
    s.dataDir = o.dataDir.empty() ? makeTempDataDir() : o.dataDir;
    return runScript((s.assetRoot / game.demoScript).string(), s, game);
  }
  s.dataDir = dataDir(o.dataDir);
  // --screenshot alone is enough to run without a window; --headless need not be given as well.
  const bool offscreen = o.headless || !o.screenshot.empty();
  if (!offscreen && (!hasDisplay() || !game.runWindow)) {
    std::cerr << program << ": no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
              << "--headless runs the game without one, --demo plays a course headless\n";
    return 1;
  }
  s.launchBrowser = !offscreen;
  // Lives until runApp returns, so every return below closes it, and its destructor commits the
  // save.
  GameSession session(s, game.configure);
  auto damaged = [&] {
    std::cerr << program << ": the game's files are damaged: " << session.runtime().sceneFailure() << "\n";
    return 1;
  };
  // A first scene that fails to load ends the run here, before a window opens. Failures in later
  // scenes are handled by each loop.
  if (!session.boot()) return damaged();
  if (!offscreen) return game.runWindow(session, o);
  if (!o.screenshot.empty()) {
    const double secs = o.seconds.value_or(1.0);
    bool broken = false;
    // 60 frames make a game second, rounded to the nearest frame: the default 1.0 gives 60 and
    // 0.02 gives 1. The largest --seconds gives 600000000, which fits even a 32-bit long.
    for (long i = 0, n = std::lround(secs * 60.0); i < n && !session.quitRequested() && !stopRequested(); ++i) {
      session.frame();
      if (!session.runtime().sceneFailure().empty()) {
        // The picture shows what a player would see: the panel, then the run ends.
        broken = true;
        showDamagedPanel(session.runtime(), session.runtime().sceneFailure());
        session.frame();
        break;
      }
    }
    // Reached after an early quit, a signal or a damaged scene too, so a picture is still written;
    // a damaged run then returns 1 even though the file was saved.
    if (!game.screenshot || !game.screenshot(session, o.screenshot, o.width, o.height)) {
      std::cerr << program << ": could not write the screenshot " << o.screenshot << "\n";
      return 1;
    }
    return broken ? damaged() : 0;
  }
  // Headless: fixed frames, as long as asked (or until the game quits or is stopped).
  const long frames = o.seconds ? std::lround(*o.seconds * 60.0) : -1;
  // std::endl flushes, so the line shows at once even when output goes to a pipe and the run has
  // no end of its own.
  if (!o.seconds) std::cout << program << ": running headless until stopped (Ctrl-C)" << std::endl;
  // A negative count means no limit, and --seconds 0 runs no frames at all. Nothing here waits for
  // the clock, so game time can pass faster than real time. A stop signal ends this loop with exit
  // code 0, unlike a script, which fails.
  for (long i = 0; (frames < 0 || i < frames) && !session.quitRequested() && !stopRequested(); ++i) {
    session.frame();
    if (!session.runtime().sceneFailure().empty()) return damaged();
  }
  return 0;  // the session commits as it closes
}

}  // namespace vorn
