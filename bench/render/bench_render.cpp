// Drawing costs: a representative driving frame offscreen at 1280x720 (with its draw calls
// and triangles), and the time from the game program's start to its first frame in a window
// next to a program that only clears one (target: at most 1.5x it; needs a display).
// target: BM_TimeToFirstFrame/iterations:10/manual_time[ratio] <= 1.5
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/runtime.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

// Measures drawing in two ways. Inside the process, frames of a built scene and of the bare sky
// are drawn offscreen and ended with glFinish, so the time covers finished drawing. For start-up,
// the program spawns the game and a copy of itself and watches their output for the word that
// marks the first frame. main() therefore has two roles: benchmark runner, or, when given a flag,
// the minimal child that the game is compared with.
extern char** environ;

namespace vorn {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr float kDt = 1.f / 60.f;

SceneObject& piece(Runtime& rt, MeshShape shape, glm::vec3 size, glm::vec4 color, glm::vec3 at, float yaw,
                   Pattern pattern = Pattern::None) {
  SceneObject& o = rt.createObject("Piece");
  o.transform().setPositionAndRotation(at, glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
  auto& m = o.addComponent<MeshRenderer>();
  m.shape = shape;
  m.size = size;
  m.color = color;
  m.pattern = pattern;
  m.color2 = glm::vec4(1.f);
  m.lineWidth = 0.05f;
  // Set for the pieces of the course, which stay where they are placed; the car's parts are built
  // separately and leave it alone.
  m.isStatic = true;
  return o;
}

SceneObject& uiImage(Runtime& rt, SceneObject& parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, glm::vec4 color,
                     ImageShape shape, const char* icon = "") {
  SceneObject& o = rt.createObject("Image", &parent, true);
  RectTransform* r = o.rectTransform();
  // Both anchors share one point of the parent and `pos` is the offset from it, so {1, 1} with
  // {-90, -70} lies inward from the corner.
  r->anchorMin = r->anchorMax = anchor;
  r->setAnchoredPosition(pos);
  r->setSizeDelta(size);
  auto& img = o.addComponent<Image>();
  img.color = color;
  img.shape = shape;
  img.icon = icon;
  img.cornerRadius = 20;
  return o;
}

void uiLabel(Runtime& rt, SceneObject& parent, glm::vec2 anchor, glm::vec2 pos, const char* text, float size) {
  SceneObject& o = rt.createObject("Label", &parent, true);
  o.rectTransform()->anchorMin = o.rectTransform()->anchorMax = anchor;
  o.rectTransform()->setAnchoredPosition(pos);
  o.rectTransform()->setSizeDelta({500, 80});
  auto& l = o.addComponent<Label>();
  l.text = text;
  l.fontSize = size;
}

// A course of about 300 pieces in a handful of materials, a car of six parts, a chase
// camera and the driving interface.
SceneObject& buildDrivingScene(Runtime& rt) {
  SceneObject& sun = rt.createObject("Sun");
  sun.transform().setRotation(lookRotation({0.5f, -1.f, -0.4f}));
  sun.addComponent<DirectionalLight>();
  // The ground lies 30 below the road, just where the pillars end. piece() returns the object, so
  // the pattern scale can be set on its renderer afterwards.
  piece(rt, MeshShape::Plane, {2000, 0, 2000}, {0.35f, 0.55f, 0.3f, 1}, {0, -30, 0}, 0, Pattern::Checker)
      .getComponent<MeshRenderer>()
      ->patternScale = 0.02f;
  const glm::vec4 road{0.3f, 0.3f, 0.33f, 1}, ramp{0.95f, 0.55f, 0.1f, 1}, rail{0.9f, 0.9f, 0.9f, 1},
      pillar{0.6f, 0.6f, 0.65f, 1}, blue{0.2f, 0.4f, 0.9f, 1};
  glm::vec3 p(0.f);
  float heading = 0.f;
  for (int i = 0; i < 60; ++i) {
    // Matches piece()'s turn about y: heading 0 gives forward -z and right +x, heading 90 gives
    // forward -x and right -z. If the two disagreed, the rails would drift off the road.
    const glm::vec3 fwd(-std::sin(glm::radians(heading)), 0.f, -std::cos(glm::radians(heading)));
    const glm::vec3 right(-fwd.z, 0.f, fwd.x);
    piece(rt, MeshShape::Box, {10, 0.5f, 12}, road, p, heading, Pattern::Stripes);
    // The road is 10 wide and a rail 0.4, so a rail centred at 5.2 covers 5.0 to 5.4 and touches
    // the road's edge without overlapping it.
    piece(rt, MeshShape::Box, {0.4f, 1, 12}, rail, p + right * 5.2f + glm::vec3(0, 0.5f, 0), heading);
    piece(rt, MeshShape::Box, {0.4f, 1, 12}, rail, p - right * 5.2f + glm::vec3(0, 0.5f, 0), heading);
    // 30 high and centred 15 below the road, so it spans from the road's centre height down to the
    // ground plane.
    piece(rt, MeshShape::Cylinder, {0.8f, 30, 0}, pillar, p - glm::vec3(0, 15, 0), 0);
    // Sections 3, 9, 15 up to 57 get a ramp, the other 50 a blue box. Either way a section has
    // five pieces, 300 over the 60 sections.
    if (i % 6 == 3)
      piece(rt, MeshShape::Ramp, {10, 3, 8}, ramp, p + glm::vec3(0, 0.25f, 0), heading);
    else
      piece(rt, MeshShape::Box, {1, 1, 1}, blue, p + right * 6.f + glm::vec3(0, 1.5f, 0), heading);
    // Step forward on the old heading first, then turn for the next section. Ten sections turn by
    // -4 degrees each and the next ten by +6, so every twenty add 20 degrees and the course winds.
    p += fwd * 12.f;
    heading += (i / 10) % 2 ? 6.f : -4.f;
  }

  SceneObject& car = rt.createObject("Car");
  // Parts are children of the car with local positions, so moving the car's transform carries them
  // along.
  auto body = [&](glm::vec3 size, glm::vec3 at, glm::vec4 color) {
    SceneObject& o = rt.createObject("Part", &car);
    o.transform().setLocalPosition(at);
    auto& m = o.addComponent<MeshRenderer>();
    m.size = size;
    m.color = color;
  };
  body({1.9f, 0.5f, 4.2f}, {0, 0.55f, 0}, {0.85f, 0.1f, 0.1f, 1});
  body({1.6f, 0.45f, 2.f}, {0, 1.05f, 0.3f}, {0.15f, 0.15f, 0.2f, 1});
  for (int i = 0; i < 4; ++i) {
    SceneObject& w = rt.createObject("Wheel", &car);
    // Odd wheels are on the right, and the first two are at the front, towards -z.
    w.transform().setLocalPosition({i % 2 ? 0.95f : -0.95f, 0.35f, i < 2 ? -1.4f : 1.4f});
    // A cylinder stands along y; a quarter turn about z lays it along x as an axle.
    w.transform().setLocalRotation(glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)));
    auto& m = w.addComponent<MeshRenderer>();
    m.shape = MeshShape::Cylinder;
    m.size = {0.38f, 0.3f, 0};
    m.segments = 20;
    m.color = {0.08f, 0.08f, 0.08f, 1};
  }
  SceneObject& cam = rt.createObject("Camera");
  cam.addComponent<Camera>();
  cam.addComponent<ChaseCamera>().target = &car;

  SceneObject& canvas = rt.createObject("Canvas", nullptr, true);
  canvas.addComponent<Canvas>();
  // Each corner button is a dark plate with a smaller icon at the same anchor and offset.
  uiImage(rt, canvas, {0, 1}, {90, -70}, {110, 110}, {0, 0, 0, 0.5f}, ImageShape::Rounded);
  uiImage(rt, canvas, {0, 1}, {90, -70}, {70, 70}, {1, 1, 1, 1}, ImageShape::Icon, "pause");
  uiImage(rt, canvas, {1, 1}, {-90, -70}, {110, 110}, {0, 0, 0, 0.5f}, ImageShape::Rounded);
  uiImage(rt, canvas, {1, 1}, {-90, -70}, {70, 70}, {1, 1, 1, 1}, ImageShape::Icon, "restart");
  for (int i = 0; i < 2; ++i) {
    // The circles stand at x 110 and 300; at 160 wide that leaves a gap of 30. The first arrow is
    // turned by 180 degrees, so the pair points in opposite directions. The circles on the right
    // mirror the positions and have no icon.
    uiImage(rt, canvas, {0, 0}, {110.f + 190.f * float(i), 110}, {160, 160}, {1, 1, 1, 0.35f}, ImageShape::Circle);
    uiImage(rt, canvas, {0, 0}, {110.f + 190.f * float(i), 110}, {90, 90}, {1, 1, 1, 0.9f}, ImageShape::Icon, "arrow")
        .transform()
        .setLocalEulerAngles({0, 0, i ? 0.f : 180.f});
    uiImage(rt, canvas, {1, 0}, {-110.f - 190.f * float(i), 110}, {160, 160}, {1, 1, 1, 0.35f}, ImageShape::Circle);
  }
  uiImage(rt, canvas, {1, 0}, {-110, 300}, {140, 140}, {0.2f, 0.7f, 1, 0.8f}, ImageShape::Ring);
  // Holds characters outside ASCII, so the measured text isn't limited to Latin glyphs.
  uiLabel(rt, canvas, {0.5f, 1}, {0, -60}, "关卡: 7", 56);
  uiLabel(rt, canvas, {1, 1}, {-380, -70}, "12500", 44);
  uiLabel(rt, canvas, {0.5f, 0.5f}, {0, 120}, "Go", 120);
  return car;
}

void BM_DrivingFrame(benchmark::State& state) {
  // Created before the renderer and so destroyed after it, which keeps a GL context alive for the
  // renderer's whole life.
  auto ctx = GlContext::offscreen(kW, kH);
  if (!ctx) return state.SkipWithError(ctx.error().c_str());
  Renderer renderer;
  if (!renderer.status()) return state.SkipWithError(renderer.status().error().c_str());
  Runtime rt;
  rt.input().windowSize = {kW, kH};
  UiSystem ui;
  RenderSystem render(renderer);
  render.setFrameSize({kW, kH});
  rt.addSystem(&ui);
  rt.addSystem(&render);
  SceneObject& car = buildDrivingScene(rt);
  // An untimed first frame takes the one-time work of a new scene, and glFinish keeps its drawing
  // from spilling into the first timed frame.
  rt.frame(kDt);
  glFinish();
  float t = 0.f;
  for (auto _ : state) {
    // Drive along the first straight and back, so the camera and shadow region move.
    t += kDt;
    // A triangle wave with a period of 4 s: t = 0 gives z = -60, t = 1 gives -30, t = 2 gives 0,
    // and then it goes back at the same speed of 30 a second.
    const float z = -30.f * std::abs(std::fmod(t, 4.f) - 2.f);
    car.transform().setPosition({0.f, 0.3f, z});
    rt.frame(kDt);
    glFinish();  // llvmpipe draws on worker threads; count the frame as done when it is
  }
  // The counters are read once after the loop and describe the last frame, not a sum over the run.
  state.counters["draw_calls"] = double(render.stats().drawCalls);
  state.counters["triangles"] = double(render.stats().triangles);
  state.counters["ui_quads"] = double(render.stats().uiQuads);
  // Objects go first, while systems, renderer and context still exist. The systems are then taken
  // out because they were declared after the runtime and are destroyed before it, which would
  // leave it with dangling pointers.
  rt.clear();
  rt.removeSystem(&render);
  rt.removeSystem(&ui);
}
// Wall time is used because the main thread's CPU time would miss drawing done on worker threads.
BENCHMARK(BM_DrivingFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The sky alone over Low's 3D view at 720p (0.6 of 1280x720), worked out per pixel (0) and
// blended from a grid (1), side by side; CPU counts llvmpipe's drawing threads too.
void BM_SkyPass(benchmark::State& state) {
  constexpr int kSkyW = 768, kSkyH = 432;
  auto ctx = GlContext::offscreen(kSkyW, kSkyH);
  if (!ctx) return state.SkipWithError(ctx.error().c_str());
  Renderer renderer;
  if (!renderer.status()) return state.SkipWithError(renderer.status().error().c_str());
  QualitySettings q = qualitySettings(Quality::Low);
  // Left as it was, the scale would be applied a second time and shrink 768 to about 461.
  q.renderScale = 1.f;  // the target is the 3D view's size already
  q.skyPerPixel = state.range(0) == 0;
  renderer.setQuality(q);
  // Nothing is submitted between beginFrame and endFrame, which leaves the sky. The camera stays
  // at one point and looks at a circle of radius 10 around it, slightly downward.
  auto frame = [&](float yaw) {
    renderer.beginFrame({kSkyW, kSkyH});
    renderer.setCamera(CameraView::lookAt({0, 5, 0}, {std::sin(yaw) * 10.f, 4.f, std::cos(yaw) * 10.f}));
    renderer.endFrame();
    glFinish();
  };
  // One untimed frame before the clock is read, so first-use work is in neither the CPU figure nor
  // the timing.
  frame(0.f);
  timespec c0{}, c1{};
  // This clock adds up all threads of the process, so the result can exceed the wall time per
  // frame.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
  float yaw = 0.f;
  // The view turns by 0.01 rad each frame, so no two successive frames look the same way.
  for (auto _ : state) frame(yaw += 0.01f);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
  // The nanosecond difference may be negative and still adds up: from 1.9 s to 2.1 s gives 1 - 0.8
  // = 0.2 s.
  const double cpu = double(c1.tv_sec - c0.tv_sec) + 1e-9 * double(c1.tv_nsec - c0.tv_nsec);
  state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / double(state.iterations());
  state.SetLabel(q.skyPerPixel ? "per pixel" : "grid");
}
BENCHMARK(BM_SkyPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// --- time to first frame -------------------------------------------------------------------

// Child: a program that only clears a window once.
int firstFrameMinimal() {
  // Each failure has its own exit code; timeChild treats any code but 0 as a failed run.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  GlContext::setWindowAttributes(0);
  SDL_Window* w = SDL_CreateWindow("clear", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!w) return 3;
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) return 4;
  glClearColor(0.2f, 0.3f, 0.4f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(w);
  glFinish();
  // timeChild waits for this word. It comes after glFinish, so the drawing is done by then, and it
  // needs the flush because stdout to a pipe is buffered in full and would otherwise appear only
  // at exit.
  std::fputs("presented\n", stdout);
  std::fflush(stdout);
  SDL_GL_DeleteContext(c);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

// Seconds from spawning `args` until it prints a line holding "presented" on its output.
double timeChild(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {}) {
  int fds[2];
  if (pipe(fds) != 0) return -1.0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, and the read end stays with the
  // parent alone.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Extra entries go in front, so a lookup from the start finds them before an inherited variable
  // of the same name. All strings are added before a pointer is taken, because growing the vector
  // moves them and short ones keep their text inside the string object.
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Taken before the spawn, so creating the process and loading the program count as start-up
  // time.
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the reads below would never see the end of the
  // output and would hang.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1.0;
  }
  std::string seen;
  char buf[256];
  auto t1 = t0;
  bool presented = false;
  // Text is collected across reads because the word may arrive in two pieces, such as "pres" and
  // "ented". The time is taken as soon as it is complete.
  for (ssize_t n; !presented && (n = read(fds[0], buf, sizeof buf)) > 0;) {
    seen.append(buf, size_t(n));
    if (seen.find("presented") != std::string::npos) {
      t1 = std::chrono::steady_clock::now();
      presented = true;
    }
  }
  // Reads on to the end of the output, so a child that keeps printing neither blocks on a full
  // pipe nor fails on a closed one while it is waited for.
  while (read(fds[0], buf, sizeof buf) > 0) {}
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that showed its frame but then crashed or exited with an error counts as failed too.
  if (!presented || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double>(t1 - t0).count();
}

// The game itself, from its start to its first frame in a window (then it quits), next to the
// program that only clears one. Warm: the save folder already holds the program cache, as on
// every start after the first. Cold: a new save folder and no driver shader cache either.
#ifdef VORN_GAME_PROGRAM
void BM_TimeToFirstFrame(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return state.SkipWithError("needs a display: run under xvfb-run (tools/bench_window.sh)");
  const bool warm = state.range(0) == 1;
  char dirTemplate[] = "/tmp/vorn-first-frame-XXXXXX";
  if (!mkdtemp(dirTemplate)) return state.SkipWithError("no temporary folder");
  const std::string dataDir = dirTemplate;
  const std::vector<std::string> quiet = {"SDL_AUDIODRIVER=dummy"};
  std::vector<std::string> coldEnv = quiet;
  coldEnv.push_back("MESA_SHADER_CACHE_DISABLE=true");
  auto game = [&](const std::string& dir) {
    return std::vector<std::string>{VORN_GAME_PROGRAM, "--frames", "1", "--data-dir", dir, "--quality", "low"};
  };
  // An untimed run that fills the save folder, which the warm iterations then share.
  if (warm && timeChild(game(dataDir), quiet) < 0.0) return state.SkipWithError("the game did not show a frame");
  double minimal = 0.0, engine = 0.0;
  int runs = 0;
  for (auto _ : state) {
    // Spawns this same program again; the flag sends main() to firstFrameMinimal. It runs right
    // before the game in each iteration, so both meet similar machine load.
    const double m = timeChild({"/proc/self/exe", "--first-frame=minimal"}, quiet);
    // Cold runs each get a folder of their own, run0, run1 and so on, so none finds what the one
    // before saved.
    const std::string dir = warm ? dataDir : dataDir + "/run" + std::to_string(runs);
    const double e = timeChild(game(dir), warm ? quiet : coldEnv);
    if (m < 0.0 || e < 0.0) return state.SkipWithError("a first-frame child failed");
    minimal += m;
    engine += e;
    ++runs;
    // Only the game's time becomes the benchmark's time; the minimal program shows up in the
    // counters.
    state.SetIterationTime(e);
  }
  std::filesystem::remove_all(dataDir);
  state.SetLabel(warm ? "warm" : "cold");
  state.counters["minimal_ms"] = 1000.0 * minimal / runs;
  state.counters["game_ms"] = 1000.0 * engine / runs;
  // A ratio of the sums, not a mean of ratios: 560 ms of game over 400 ms of minimal gives 1.4,
  // and one odd pair weighs only by its length.
  state.counters["ratio"] = engine / minimal;
}
BENCHMARK(BM_TimeToFirstFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
#endif

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  // Without a display the children draw through the offscreen driver too.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Checked before the benchmark library sees the arguments: the child must not run benchmarks,
  // and the flag would be rejected as unrecognized.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--first-frame=minimal") == 0) return vorn::firstFrameMinimal();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
