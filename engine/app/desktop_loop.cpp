#include "engine/app/desktop_loop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/ui/widgets.h"

namespace vorn {

namespace {

struct Pads {
  std::map<SDL_JoystickID, SDL_GameController*> open;
  void add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex))
      open[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
  }
  void remove(SDL_JoystickID id) {
    if (auto it = open.find(id); it != open.end()) {
      SDL_GameControllerClose(it->second);
      open.erase(it);
    }
  }
  ~Pads() {
    for (auto& [id, c] : open) SDL_GameControllerClose(c);
  }
};

std::string screenshotName(const std::filesystem::path& dir) {
  std::time_t t = std::time(nullptr);
  char buf[64];
  std::strftime(buf, sizeof buf, "vornstunt-%Y%m%d-%H%M%S.png", std::localtime(&t));
  return (dir / buf).string();
}

}  // namespace

// Covers the screen with the reason the game cannot go on; the player closes the window.
void showDamagedPanel(Runtime& rt, const std::string& why) {
  SceneObject& root = rt.createObject("DamagedFilesPanel", nullptr, true);
  root.keepAcrossLoads();
  root.addComponent<Canvas>().sortingOrder = 2000;
  auto element = [&](const char* name, glm::vec4 anchors) -> SceneObject& {
    SceneObject& o = rt.createObject(name, &root, true);
    o.rectTransform()->anchorMin = {anchors.x, anchors.y};
    o.rectTransform()->anchorMax = {anchors.z, anchors.w};
    o.rectTransform()->setSizeDelta({0.f, 0.f});
    return o;
  };
  element("Cover", {0, 0, 1, 1}).addComponent<Image>().color = {0.05f, 0.05f, 0.08f, 1.f};
  auto text = [&](const char* name, glm::vec4 anchors, std::string t, float size, Color color) {
    Label& l = element(name, anchors).addComponent<Label>();
    l.text = std::move(t);
    l.fontSize = size;
    l.color = color;
  };
  text("Title", {0.05f, 0.6f, 0.95f, 0.75f}, "the game's files are damaged:", 44.f, {1.f, 0.45f, 0.35f, 1.f});
  // Long messages are cut at spaces into lines the label can hold.
  std::string rest = why;
  float top = 0.58f;
  while (!rest.empty() && top > 0.2f) {
    size_t cut = rest.size() <= 70 ? rest.size() : rest.rfind(' ', 70);
    if (cut == std::string::npos || cut == 0) cut = std::min<size_t>(70, rest.size());  // one long word
    std::string line = rest.substr(0, cut);
    rest.erase(0, cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
    text("Detail", {0.05f, top - 0.07f, 0.95f, top}, line, 26.f, {0.92f, 0.92f, 0.95f, 1.f});
    top -= 0.07f;
  }
  text("Hint", {0.05f, 0.08f, 0.95f, 0.16f}, "Reinstall the game. Press any key or close the window to quit.", 24.f,
       {0.7f, 0.72f, 0.8f, 1.f});
}

int runWindowLoop(GameSession& session, const AppOptions& options, const WindowHooks& hooks) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    std::cerr << "cannot start the video system: " << SDL_GetError() << "\n";
    return 1;
  }
  // SDL falls back to its offscreen driver when the display named cannot be reached: a
  // window there is one nobody sees.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
    const char* display = std::getenv("DISPLAY");
    std::cerr << "no usable display" << (display ? std::string(" (DISPLAY=") + display + " cannot be reached)" : "")
              << "; --headless runs the game without a window\n";
    return 1;
  }
  GlContext::setWindowAttributes(4);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Vorn Stunt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                        options.height, flags);
  if (!window) {
    std::cerr << "cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  std::string error;
  auto context = GlContext::forWindow(window, &error);
  if (!context) {
    std::cerr << "cannot draw with OpenGL 3.3: " << error << "\n";
    SDL_DestroyWindow(window);
    return 1;
  }
  const bool vsync = context->setVsync(true);
  if (hooks.attach) hooks.attach(*context);

  Runtime& rt = session.runtime();
  Pads pads;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) pads.add(i);
  auto drawable = [&] { return glm::vec2(context->drawableSize()); };
  // Mouse events come in window points; the interface works in drawable pixels.
  auto toPixels = [&](int x, int y) {
    int w = 1, h = 1;
    SDL_GetWindowSize(window, &w, &h);
    const glm::vec2 d = drawable();
    return glm::vec2(x * d.x / std::max(w, 1), y * d.y / std::max(h, 1));
  };
  rt.input().windowSize = drawable();

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  bool fullscreen = options.fullscreen;
  bool damaged = false;
  while (!session.quitRequested() && !stopRequested()) {
    Input& in = rt.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: session.platform().requestQuit(); break;
        case SDL_KEYDOWN:
          if (damaged) session.platform().requestQuit();
          [[fallthrough]];
        case SDL_KEYUP:
          if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F12) {
            const std::string path = screenshotName(session.options().dataDir);
            if (hooks.screenshot && hooks.screenshot(path)) logInfo("Screenshot saved to " + path);
            else logError("could not save a screenshot to " + path);
          }
          if (!e.key.repeat) in.setKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;  // touch has its own events
          if (e.type == SDL_MOUSEBUTTONDOWN) in.pointerDown(0, toPixels(e.button.x, e.button.y));
          else in.pointerUp(0, toPixels(e.button.x, e.button.y));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;
          in.pointerMove(0, toPixels(e.motion.x, e.motion.y));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
          const glm::vec2 p = glm::vec2(e.tfinger.x, e.tfinger.y) * drawable();
          const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
          if (e.type == SDL_FINGERDOWN) in.pointerDown(id, p);
          else if (e.type == SDL_FINGERUP) in.pointerUp(id, p);
          else in.pointerMove(id, p);
          break;
        }
        case SDL_CONTROLLERDEVICEADDED: pads.add(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: pads.remove(e.cdevice.which); break;
        case SDL_CONTROLLERAXISMOTION: {
          float v = e.caxis.value / 32767.f;
          if (std::abs(v) < 0.12f) v = 0.f;  // dead zone
          in.setGamepadAxis(e.caxis.axis, std::clamp(v, -1.f, 1.f));
          break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: in.setGamepadButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) in.windowSize = drawable();
          break;
        default: break;
      }
    }
    in.gamepadConnected = !pads.open.empty();
    const auto now = Clock::now();
    const float real = std::chrono::duration<float>(now - last).count();
    last = now;
    session.frame(real);
    if (!damaged && !rt.sceneFailure().empty()) {
      damaged = true;
      std::cerr << "the game's files are damaged: " << rt.sceneFailure() << "\n";
      showDamagedPanel(rt, rt.sceneFailure());
    }
    if (hooks.present) hooks.present(*context);
    if (!vsync) {
      // No vertical sync: cap at about 120 frames a second rather than spin.
      const auto spent = Clock::now() - now;
      const auto budget = std::chrono::microseconds(8333);
      if (spent < budget) SDL_Delay(static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(budget - spent).count()));
    }
  }
  if (hooks.detach) hooks.detach();
  context.reset();
  SDL_DestroyWindow(window);
  return damaged ? 1 : 0;
}

}  // namespace vorn
