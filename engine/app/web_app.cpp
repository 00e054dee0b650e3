#include "engine/app/web_app.h"

#include <emscripten.h>

#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/data_dir.h"
#include "engine/prefs/sqlite_prefs.h"
#include "engine/ui/widgets.h"

// EM_ASM names its arguments $0, $1.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace vorn {

namespace {

constexpr int kEscape = 41;  // SDL's scancode for Escape, which the pause button answers

// The page calls back into the program from JavaScript (storage ready, tab hidden), so the
// one running game is reachable from these entry points; it lives as long as the page.
struct WebGame {
  GameDescription game;  // a copy: the caller's goes away when main returns
  std::unique_ptr<GameSession> session;
  bool storage = true;
  int lastTransactions = -1;
  int pauseFrames = 0;  // frames the Escape key stays down for a pause
  int noteScene = -1;   // the scene the storage note was added to
  bool touchScreen = false;
};

WebGame& web() {
  static WebGame w;
  return w;
}

// Folder names of the page's save stores come from the address bar: letters, digits, - and _.
std::string storeName(const char* raw) {
  std::string name;
  for (const char* p = raw ? raw : ""; *p && name.size() < 40; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '_') name += *p;
  return name.empty() ? "default" : name;
}

void syncAfterCommit(GameSession& session) {
  auto* sql = dynamic_cast<SqlitePrefs*>(&session.prefs());
  if (!sql || !web().storage) return;
  if (sql->transactionCount() == web().lastTransactions) return;
  web().lastTransactions = sql->transactionCount();
  EM_ASM(Module.vornSync && Module.vornSync());
}

// One line on the menu when the browser keeps nothing: the player must know before playing.
void showStorageNote(GameSession& session) {
  Runtime& rt = session.runtime();
  if (web().storage || rt.activeScene() != 1 || web().noteScene == 1) {
    if (rt.activeScene() != 1) web().noteScene = rt.activeScene();
    return;
  }
  web().noteScene = 1;
  // The scene's own canvas, not one kept across loads (the ads overlay has one).
  Canvas* canvas = nullptr;
  for (Component* c : rt.componentsOf<Canvas>())
    if (!c->destroyed() && c->isActiveAndEnabled() && !c->object().keptAcrossLoads() && !canvas)
      canvas = static_cast<Canvas*>(c);
  if (!canvas) return;
  SceneObject& note = rt.createObject("StorageNote", &canvas->object(), true);
  RectTransform& r = *note.rectTransform();
  r.anchorMin = {0.f, 1.f};
  r.anchorMax = {1.f, 1.f};
  r.pivot = {0.5f, 1.f};
  r.sizeDelta = {0.f, 44.f};
  r.anchoredPosition = {0.f, -8.f};
  auto& bg = note.addComponent<Image>();
  bg.color = {0.f, 0.f, 0.f, 0.55f};
  bg.raycastTarget = false;
  SceneObject& textObject = rt.createObject("Text", &note, true);
  RectTransform& t = *textObject.rectTransform();
  t.anchorMin = {0.f, 0.f};
  t.anchorMax = {1.f, 1.f};
  t.sizeDelta = {0.f, 0.f};
  auto& label = textObject.addComponent<Label>();
  label.text = "progress will not be saved in this browser";
  label.fontSize = 26.f;
  label.alignment = TextAlign::Center;
  label.color = {1.f, 0.9f, 0.4f, 1.f};
  label.raycastTarget = false;
  logInfo("storage: progress will not be saved in this browser");
}

void everyFrame(GameSession& session) {
  syncAfterCommit(session);
  showStorageNote(session);
  Input& in = session.runtime().input();
  if (web().pauseFrames > 0 && --web().pauseFrames == 0) in.setKey(kEscape, false);
}

}  // namespace

extern "C" void vorn_web_link_helpers();

int runWebApp(const GameDescription& game) {
  vorn_web_link_helpers();
  web().game = game;
  // The page mounts the browser's storage, reads the address bar and calls vorn_web_start.
  EM_ASM(Module.vornBoot());
  return 0;
}

}  // namespace vorn

using namespace vorn;

extern "C" {

/// Starts the game (or a scenario script) once the page knows whether storage works.
EMSCRIPTEN_KEEPALIVE int vorn_web_start(int storageOk, const char* script, const char* data, int width, int height,
                                        int touchScreen) {
  WebGame& w = web();
  const GameDescription& game = w.game;
  w.storage = storageOk != 0;
  // A phone's browser (a coarse pointer): the place to pick a lighter drawing preset. The
  // game starts from the renderer's own default everywhere for now.
  w.touchScreen = touchScreen != 0;
  SessionOptions s;
  s.assetRoot = "/game";
  s.scenes = game.scenes;
  s.windowSize = {static_cast<float>(width), static_cast<float>(height)};
  // Refused storage: the same database in memory only (the page's own file system).
  s.dataDir = std::string(w.storage ? "/save/" : "/memory/") + storeName(data);
  if (script && *script) {
    std::string path = std::string("/game/") + script;
    if (std::string(script).find("..") != std::string::npos) {
      std::cerr << path << ": a script path may not leave the served folder\n";
      EM_ASM({ Module.vornScriptDone($0); }, 2);
      return 2;
    }
    const int rc = runScript(path, s, game);
    EM_ASM({ Module.vornScriptDone($0); }, rc);
    return rc;
  }
  s.launchBrowser = true;
  w.session = std::make_unique<GameSession>(s, game.configure);
  GameSession& session = *w.session;
  session.onFrame([&session] { everyFrame(session); });
  if (!session.boot()) {
    std::cerr << "the boot scene did not load (see the error above)\n";
    return 1;
  }
  AppOptions o;
  o.width = width;
  o.height = height;
  // Enters the browser's frame loop and does not come back.
  return game.runWindow ? game.runWindow(session, o) : 1;
}

/// The tab was hidden or fullscreen was left: pause the drive as Escape does, if it runs.
EMSCRIPTEN_KEEPALIVE void vorn_web_pause() {
  WebGame& w = web();
  if (!w.session) return;
  Runtime& rt = w.session->runtime();
  if (rt.activeScene() != 2 || rt.timeScale() <= 0.f || w.pauseFrames > 0) return;
  rt.input().setKey(kEscape, true);
  w.pauseFrames = 2;
}

/// Device orientation for the tilt scheme: `tilt` in -1..1.
EMSCRIPTEN_KEEPALIVE void vorn_web_tilt(float tilt) {
  WebGame& w = web();
  if (!w.session) return;
  Input& in = w.session->runtime().input();
  in.hasAccelerometer = true;
  in.tilt = tilt < -1.f ? -1.f : tilt > 1.f ? 1.f : tilt;
}

/// A value by scenario address ("/Canvas/Pause", "Type.field"), as JSON text, for the
/// browser tests to read the running game; "null" when there is none.
EMSCRIPTEN_KEEPALIVE const char* vorn_web_probe(const char* address) {
  static std::string out;
  WebGame& w = web();
  out = "null";
  if (!w.session || !address) return out.c_str();
  GameSession& session = *w.session;
  std::string what(address);
  ScenarioRunner::Hooks h;
  h.runtime = [&session]() -> Runtime& { return session.runtime(); };
  ScenarioRunner runner(h);
  std::string error;
  auto after = [&](const std::string& prefix) -> std::optional<std::string> {
    if (what.rfind(prefix, 0) != 0) return std::nullopt;
    return what.substr(prefix.size());
  };
  if (what == "scene") {
    out = std::to_string(session.runtime().activeScene());
  } else if (what == "time") {
    out = std::to_string(session.runtime().time().unscaledTime);
  } else if (what == "timeScale") {
    out = std::to_string(session.runtime().timeScale());
  } else if (auto path = after("active ")) {
    // Whether an object is shown: "true", "false", or null when there is none.
    if (SceneObject* o = runner.object(*path, error)) out = o->activeInHierarchy() ? "true" : "false";
  } else if (auto path = after("centre ")) {
    // Where an element sits, as fractions of the canvas (for taps from the tests).
    if (SceneObject* o = runner.object(*path, error))
      if (auto* g = o->getComponent<Graphic>()) {
        const glm::vec2 c = g->screenCentre() / session.runtime().input().windowSize;
        out = "[" + std::to_string(c.x) + "," + std::to_string(c.y) + "]";
      }
  } else if (auto path = after("text ")) {
    if (SceneObject* o = runner.object(*path, error))
      if (auto* l = o->getComponent<Label>()) out = nlohmann::json(l->text).dump();
  } else if (auto path = after("pose ")) {
    // Where an object is and which way it faces: [x, y, z, forward x, forward z].
    if (SceneObject* o = runner.object(*path, error)) {
      const glm::vec3 p = o->transform().position(), f = o->transform().forward();
      out = nlohmann::json({p.x, p.y, p.z, f.x, f.z}).dump();
    }
  } else if (auto v = runner.value(what, error)) {
    out = v->dump();
  }
  return out.c_str();
}

}  // extern "C"
