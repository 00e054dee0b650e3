/*
 * Feeds raw bytes to the game's loaders, one function per format, and returns 0 whether the bytes
 * were accepted or refused. The JSON formats go through parseJsonText and stop at the first step
 * that refuses. Fonts and save files are first written to a scratch file, because their loaders
 * take a path. Scenes and scripts run in one shared game session that outlives the input, so
 * objects left in its runtime would carry over into later inputs. byName turns a target's name
 * into its function.
 */
#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "courses/CarRoster.h"
#include "courses/CourseFile.h"
#include "courses/CourseGeometry.h"
#include "engine/app/game_session.h"
#include "engine/app/scenario_runner.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/recording_audio.h"
#include "engine/core/log.h"
#include "engine/platform/recording_platform.h"
#include "engine/prefs/sqlite_prefs.h"
#include "engine/render/font.h"
#include "engine/scene/scene_loader.h"
#include "game/game_setup.h"

#ifndef VORN_SOURCE_DIR
#define VORN_SOURCE_DIR ""
#endif

namespace vorn::fuzz {

namespace {

// The length is passed explicitly, so zero bytes inside the input stay in the string instead of
// ending it.
std::string text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Log lines of refused inputs are the expected outcome; printing each would slow the run.
struct Quiet {
  Quiet() { setLogEcho(false); }
};

// One game session for the whole run: booting per input would spend the run on set-up. It
// is never destroyed: at exit the statics it uses may already be gone.
GameSession& session() {
  // Built before the session below, so the log echo is already off while the session is being
  // constructed.
  static Quiet quiet;
  static GameSession* s = [] {
    SessionOptions o;
    o.assetRoot = VORN_SOURCE_DIR;
    o.scenes = vornstunt::sceneFiles();
    o.testDoubles = true;
    o.memoryPrefs = true;
    o.launchBrowser = false;
    return new GameSession(o, vornstunt::configureSession);
  }();
  return *s;
}

// The directory is made on the first call and shared by later ones, so a name gives the same path
// for the whole run and a new input overwrites the last. mkdtemp replaces the six trailing X
// characters inside tmpl itself, which is why tmpl is returned after success; on failure the path
// falls back to /tmp.
std::filesystem::path scratch(const char* name) {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vornfuzzXXXXXX").string();
    return std::filesystem::path(mkdtemp(tmpl.data()) ? tmpl : "/tmp");
  }();
  return dir / name;
}

}  // namespace

int sceneFile(const uint8_t* data, size_t size) {
  GameSession& s = session();
  Runtime& rt = s.runtime();
  auto file = parseJsonText(text(data, size), "fuzz.json");
  if (!file) return 0;
  SceneLoadResult r = loadSceneJson(rt, VORN_SOURCE_DIR, *file);
  if (r) {
    // A scene that loads also starts and runs a few frames: its values reach the game.
    for (int i = 0; i < 3; ++i) s.frame(1.f / 60.f);
    // The frames above may already have removed a loaded object, so each pointer is only compared
    // with the current roots and is dereferenced once a match proves it alive. The break leaves
    // the root list right after the removal, since going on would walk a list that has just
    // changed.
    for (SceneObject* o : *r)
      for (const auto& root : rt.roots())
        if (root.get() == o) {
          rt.destroyImmediate(*o);
          break;
        }
  }
  return 0;
}

int courseFile(const uint8_t* data, size_t size) {
  static Quiet quiet;
  std::string error;
  auto file = parseJsonText(text(data, size), "fuzz.json");
  if (!file) return 0;
  auto plan = CourseFile::parse(*file, error);
  if (!plan) return 0;
  // The geometry itself is not looked at: building it from the parsed plan is the test.
  auto geometry = CourseGeometry::build(*plan, error);
  return 0;
}

int rosterFile(const uint8_t* data, size_t size) {
  static Quiet quiet;
  std::string error;
  auto file = parseJsonText(text(data, size), "fuzz.json");
  if (!file) return 0;
  auto roster = CarRoster::parse(*file, error);
  return 0;
}

int wavFile(const uint8_t* data, size_t size) {
  ClipResult r = readWav("fuzz", {data, size}, "fuzz.wav");
  if (r && !r->samples.empty()) {
    // Every sample must have come from inside the input.
    volatile int sum = 0;
    // The volatile sum keeps the compiler from dropping the loop, so the samples really are read
    // from memory.
    for (int16_t s : r->samples) sum = sum + s;
  }
  return 0;
}

int fontFile(const uint8_t* data, size_t size) {
  const std::filesystem::path path = scratch("font.ttf");
  {
    // The inner scope closes the stream, which flushes the bytes to disk before Font::load opens
    // the path.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto loaded = Font::load(path.string());
  if (!loaded) return 0;
  Font& font = **loaded;
  // Four sizes times four code points make 16 glyph requests per font. 0x10FFFF is the highest
  // code point Unicode allows, so the lookup is tried at the end of the range too.
  for (int px : {4, 18, 64, 256})
    for (uint32_t cp : {uint32_t('A'), uint32_t('g'), uint32_t(0x5173), uint32_t(0x10FFFF)}) font.glyph(cp, px);
  font.ascender(32);
  font.descender(32);
  font.lineHeight(32);
  font.resetIfFull();
  return 0;
}

int scenarioScript(const uint8_t* data, size_t size) {
  GameSession& s = session();
  // Long waits are legal scripts but would make each input a long game: frames past ten
  // seconds of game time do nothing.
  int frames = 0;
  // The hooks capture locals by reference, so the runner must not outlive this call.
  ScenarioRunner::Hooks h;
  h.runtime = [&]() -> Runtime& { return s.runtime(); };
  h.boot = [&] { s.boot(); };
  h.restart = [&] { s.boot(); };
  h.frame = [&] {
    if (++frames <= 600) s.frame(1.f / 60.f);
  };
  h.mark = [&] { s.mark(); };
  h.soundCount = [&](const std::string& name) { return s.audio().oneShotCount(name); };
  h.listenerVolume = [&] { return s.audio().listenerVolume(); };
  h.sourceVolume = [](SceneObject&) -> std::optional<float> { return std::nullopt; };
  h.vibrations = [&] { return s.recordingPlatform()->vibrations(); };
  h.lastUrl = [&] { return s.recordingPlatform()->lastUrl(); };
  h.clipboard = [&] { return s.platform().getClipboard(); };
  h.quitRequested = [&] { return s.quitRequested(); };
  h.setPrefInt = [&](const std::string& k, int v) { s.prefs().setInt(k, v); };
  h.setPrefFloat = [&](const std::string& k, float v) { s.prefs().setFloat(k, v); };
  // A missing key gives nullopt, so a script can tell an unset preference from one stored as 0.
  h.getPref = [&](const std::string& k, bool isInt) -> std::optional<nlohmann::json> {
    if (!s.prefs().hasKey(k)) return std::nullopt;
    if (isInt) return nlohmann::json(s.prefs().getInt(k));
    return nlohmann::json(s.prefs().getFloat(k));
  };
  ScenarioRunner runner(h);
  static const GameDescription game = vornstunt::describeGame();
  if (game.scriptCommands) game.scriptCommands(runner, [&]() -> GameSession& { return s; });
  runner.runText(text(data, size), "fuzz.scn");
  // Empties the shared runtime, so objects this script left do not reach the next input.
  s.runtime().clear();
  return 0;
}

int prefsDatabase(const uint8_t* data, size_t size) {
  static Quiet quiet;
  const std::filesystem::path path = scratch("prefs.db");
  std::error_code ec;
  // SQLite keeps its -wal and -shm files beside the database; left over from the previous input,
  // they could be applied to the new bytes. The error code overload keeps a failed removal from
  // throwing.
  for (const char* x : {"", "-wal", "-shm", ".corrupt-1"}) std::filesystem::remove(path.string() + x, ec);
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    SqlitePrefs p(path);
    const int coins = p.getInt("coins");
    p.addInt("coins", 1000);
    // The mask keeps the level within 0 to 31 whatever number the file held: 1000 gives 8 and -1
    // gives 31. coins was read before the 1000 were added, so the level follows the stored value.
    p.setInt("stuntLevel", coins & 31);
    p.setFloat("MaxSound", p.getFloat("MaxSound", 1.f));
    p.commit();
  }
  return 0;
}

// The match is exact and case-sensitive; an unknown name gives nullptr, which the caller must
// check before calling.
Target byName(std::string_view name) {
  struct Entry {
    std::string_view name;
    Target target;
  };
  static const Entry kTargets[] = {{"scene", sceneFile},    {"course", courseFile}, {"roster", rosterFile},
                                   {"wav", wavFile},        {"font", fontFile},     {"script", scenarioScript},
                                   {"prefs", prefsDatabase}};
  for (const Entry& e : kTargets)
    if (e.name == name) return e.target;
  return nullptr;
}

}  // namespace vorn::fuzz
