#include "engine/app/desktop_loop.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

}  // namespace

std::string screenshotPath(const std::filesystem::path& dir, std::time_t when) {
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "vornstunt-%Y%m%d-%H%M%S", std::localtime(&when));
  // Several shots within a second get -2, -3, ... so none overwrites an earlier one.
  std::filesystem::path path = dir / (std::string(stamp) + ".png");
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path, ec) && n < 10000; ++n)
    path = dir / (std::string(stamp) + "-" + std::to_string(n) + ".png");
  return path.string();
}

namespace {

using Clock = std::chrono::steady_clock;

// What the frame step works on. It lives on the heap: in the browser the step runs from the
// browser's frame callbacks, after this function's stack is gone.
struct WindowLoop {
  GameSession* session = nullptr;
  AppOptions options;
  WindowHooks hooks;
  SDL_Window* window = nullptr;
  std::unique_ptr<GlContext> context;
  Pads pads;
  bool vsync = false;
  bool fullscreen = false;
  bool done = false;     // --frames N shown
  bool damaged = false;  // a scene failed to load: the damaged-files panel is up
  long shown = 0;
  Clock::time_point last;

  glm::vec2 drawable() const { return glm::vec2(context->drawableSize()); }
  // Mouse events come in window points; the interface works in drawable pixels.
  glm::vec2 toPixels(int x, int y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window, &w, &h);
    const glm::vec2 d = drawable();
    return glm::vec2(x * d.x / std::max(w, 1), y * d.y / std::max(h, 1));
  }
  void step();
  void afterFirstFrame();
  bool started = false;  // the first frame is up
};

// What the first frame does not need waits for it, so the boot screen comes up sooner: the
// wait for the screen's refresh, the gamepads (their device scan takes a while) and the
// window's icon.
void WindowLoop::afterFirstFrame() {
#ifndef __EMSCRIPTEN__
  vsync = context->setVsync(true);
#endif
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) pads.add(i);
  } else {
    logError(std::string("gamepads cannot be used: ") + SDL_GetError());
  }
  if (hooks.icon) {
    Picture icon = hooks.icon();
    if (!icon.empty()) {
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                                                icon.width * 4, SDL_PIXELFORMAT_RGBA32);
      if (surface) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
      }
    }
  }
}

void WindowLoop::step() {
  GameSession& session = *this->session;
  Runtime& rt = session.runtime();
  Input& in = rt.input();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        session.platform().requestQuit();
        break;
      case SDL_KEYDOWN:
        if (damaged) session.platform().requestQuit();
        [[fallthrough]];
      case SDL_KEYUP:
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) {
          fullscreen = !fullscreen;
          SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F12) {
          const std::string path = screenshotPath(session.options().dataDir, std::time(nullptr));
          if (hooks.screenshot && hooks.screenshot(path))
            logInfo("Screenshot saved to " + path);
          else
            logError("could not save a screenshot to " + path);
        }
        if (!e.key.repeat) in.setKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
          break;  // touch has its own events
        if (e.type == SDL_MOUSEBUTTONDOWN)
          in.pointerDown(0, toPixels(e.button.x, e.button.y));
        else
          in.pointerUp(0, toPixels(e.button.x, e.button.y));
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
        if (e.type == SDL_FINGERDOWN)
          in.pointerDown(id, p);
        else if (e.type == SDL_FINGERUP)
          in.pointerUp(id, p);
        else
          in.pointerMove(id, p);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        pads.add(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        pads.remove(e.cdevice.which);
        break;
      case SDL_CONTROLLERAXISMOTION: {
        float v = e.caxis.value / 32767.f;
        if (std::abs(v) < 0.12f) v = 0.f;  // dead zone
        in.setGamepadAxis(e.caxis.axis, std::clamp(v, -1.f, 1.f));
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        in.setGamepadButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) in.windowSize = drawable();
        break;
      default:
        break;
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
  if (options.frames > 0) {
    // Benchmarks time the start to this line and measure a fixed number of frames.
    if (++shown == 1) std::cout << "first frame presented" << std::endl;
    if (shown >= options.frames) done = true;
  }
  if (!started) {
    started = true;
    afterFirstFrame();
  }
#ifndef __EMSCRIPTEN__
  if (!vsync) {
    // No vertical sync: cap at about 120 frames a second rather than spin.
    const auto spent = Clock::now() - now;
    const auto budget = std::chrono::microseconds(8333);
    if (spent < budget)
      SDL_Delay(static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(budget - spent).count()));
  }
#endif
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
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
  // Multisampling is the graphics preset's, in the renderer's own target: the window has none.
  GlContext::setWindowAttributes(0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Vorn Stunt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                        options.height, flags);
  if (!window) {
    std::cerr << "cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  auto made = GlContext::forWindow(window);
  if (!made) {
    std::cerr << "cannot draw with OpenGL 3.3: " << made.error() << "\n";
    SDL_DestroyWindow(window);
    return 1;
  }
  std::unique_ptr<GlContext> context = std::move(*made);
  auto loop = std::make_unique<WindowLoop>();
  loop->session = &session;
  loop->options = options;
  loop->hooks = hooks;
  loop->window = window;
  loop->context = std::move(context);
#ifdef __EMSCRIPTEN__
  loop->vsync = loop->context->setVsync(true);  // the page's frames follow the browser's from the start
#else
  loop->context->setVsync(false);  // until the first frame is up
#endif
  if (loop->hooks.attach) loop->hooks.attach(*loop->context);
  session.runtime().input().windowSize = loop->drawable();
  loop->last = Clock::now();
  loop->fullscreen = options.fullscreen;
#ifdef __EMSCRIPTEN__
  // The browser calls each frame and gets control back between them; the loop is never
  // left (quitting stops the frames), so its state is the page's to keep.
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* l = static_cast<WindowLoop*>(arg);
        if (l->session->quitRequested() || l->done)
          emscripten_cancel_main_loop();
        else
          l->step();
      },
      loop.release(), 0, 1);
  return 0;
#else
  while (!session.quitRequested() && !loop->done && !stopRequested()) loop->step();
  if (loop->hooks.detach) loop->hooks.detach();
  loop->context.reset();
  SDL_DestroyWindow(window);
  return loop->damaged ? 1 : 0;
#endif
}

}  // namespace vorn
