/*
 * Times and records a run from inside the physics step. The listener calls recordStep(), which
 * finds a car, waits until its body is free to move and from then on appends one RunStep per call,
 * so the clock is simply the length of that list. The note calls add events between steps and are
 * ignored before the release and after the finish. noteFinish() closes the record, stores it if it
 * is a new best and fills the panel, while update() only refreshes the HUD label.
 */
#include "Assets/Scripts/RunTimer.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "Assets/Scripts/StuntCourse.h"
#include "Assets/Scripts/driving_links.h"
#include "courses/CourseGeometry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/prefs/prefs.h"

vorn::Ref<RunTimer> RunTimer::instance;

// Reads the car's controls inside each physics step, ahead of the car's own code, so what
// it keeps is exactly what the step is given.
struct RunTimer::Listener final : vorn::StepListener {
  explicit Listener(RunTimer& t) : timer(&t) {}
  void preStep(float) override { timer->recordStep(); }
  RunTimer* timer;
};

RunTimer::RunTimer() = default;
// The world holds a plain pointer to the listener, so it has to be taken out before listener_
// frees it. After onDestroy() world_ is null and nothing is left to do here.
RunTimer::~RunTimer() {
  if (world_ && listener_) world_->removeListener(listener_.get());
}

void RunTimer::start() {
  // The first live timer stays the instance; a later one still listens and records.
  if (!instance.get()) instance = this;
  if (auto* physics = vorn::PhysicsSystem::of(runtime())) {
    world_ = &physics->world();
    listener_ = std::make_unique<Listener>(*this);
    world_->addListener(listener_.get(), true);
  }
}

void RunTimer::onDestroy() {
  if (world_ && listener_) world_->removeListener(listener_.get());
  world_ = nullptr;
}

void RunTimer::recordStep() {
  // Freezes the step count, and with it the displayed time, at the finish.
  if (finished_) return;
  vorn::VehicleController* vc = car_.get();
  if (!vc) {
    vc = driving::activePlayerVehicle(runtime());
    if (!vc) vc = runtime().findFirst<vorn::VehicleController>();
    car_ = vc;
  }
  vorn::CarPhysics* sim = vc ? vc->physics() : nullptr;
  vorn::PhysicsBody* body = sim ? sim->body() : nullptr;
  if (!body) return;
  // Checked only until the release: if the body is frozen again later, steps are still added and
  // the time runs on. The snapshot is taken before the first step acts, and that same call goes on
  // to record step 0.
  if (!recording_) {
    // The countdown's release: the first step the car may move.
    if (!body->isDynamic() || body->constraints() != vorn::kFreezeNone) return;
    recording_ = true;
    record_.level = runtime().prefs().getInt("stuntLevel");
    record_.car = runtime().prefs().getInt("currentstuntcar");
    record_.start = body->snapshot();
    record_.startSteer = sim->steerAngle();
    carBody_ = GhostCarBody::of(*body, sim->params());
    // Room for 14,400 steps, two minutes of driving; a longer run just makes the vector grow.
    record_.steps.reserve(120 * 120);
  }
  RunStep s;
  s.input = sim->input();
  s.downforce = sim->downforce();
  s.drag = body->drag();
  s.nitrous = sim->nitrous();
  s.engineRunning = sim->engineRunning();
  s.constraints = body->constraints();
  // A time scale of 0 does not count as slow motion, nor does 1; 0.3 does.
  s.slowMotion = runtime().timeScale() > 0.f && runtime().timeScale() < 1.f;
  record_.steps.push_back(s);
}

void RunTimer::noteRespawn(const glm::vec3& p, const glm::quat& q) {
  // steps() is also the index of the coming step: after 240 recorded steps the event gets 240 and
  // belongs before steps[240].
  if (recording_ && !finished_)
    record_.events.push_back({static_cast<uint32_t>(steps()), RunEvent::Kind::Respawn, p, q});
}
void RunTimer::notePlace(const glm::vec3& p, const glm::quat& q) {
  if (recording_ && !finished_) record_.events.push_back({static_cast<uint32_t>(steps()), RunEvent::Kind::Place, p, q});
}
void RunTimer::notePush(const glm::vec3& f, const glm::quat& q) {
  if (recording_ && !finished_) record_.events.push_back({static_cast<uint32_t>(steps()), RunEvent::Kind::Push, f, q});
}

void RunTimer::noteBoost(const vorn::SceneObject& car, const glm::vec3& direction, float speed) {
  // Only the recorded car's pushes belong to its run.
  const vorn::VehicleController* vc = car_.get();
  if (!recording_ || finished_ || !vc || &vc->object() != &car) return;
  RunEvent e{static_cast<uint32_t>(steps()), RunEvent::Kind::Boost, direction};
  e.speed = speed;
  record_.events.push_back(e);
}

void RunTimer::noteFinish() {
  // A second finish is ignored, so the result is stored and shown once.
  if (!recording_ || finished_ || record_.steps.empty()) return;
  finished_ = true;
  if (vorn::VehicleController* vc = car_.get())
    if (vorn::CarPhysics* sim = vc->physics(); sim && sim->body())
      record_.finish =
          RunRecord::finishChecksum(record_.steps.size(), sim->body()->position(), sim->body()->rotation());
  // An event after the last step never acted; a record holds only what the run used.
  while (!record_.events.empty() && record_.events.back().beforeStep >= record_.steps.size()) record_.events.pop_back();
  auto& prefs = runtime().prefs();
  const int level = record_.level;
  const int old = prefs.getInt(bestKey(level));
  // Zero or less means no best is stored yet. A tie is no improvement: against 4950 steps, 4949
  // wins and 4950 does not.
  const bool improved = old <= 0 || steps() < old;
  if (improved) {
    // Written in the finish frame with the reward: the frame's one commit saves all three.
    prefs.setInt(bestKey(level), steps());
    // Written only together with the best time, so the stored record is the run that set it.
    prefs.setBlob(recordKey(level), record_.encode());
  }
  showResult(level, improved ? steps() : old, improved);
}

// `best` is this run's steps only if it improved, otherwise the older best. The medal and the next
// target therefore follow the best time, even after a slower run.
void RunTimer::showResult(int, int best, bool improved) {
  if (auto* l = bestLabel.get()) l->setText("best " + format(best));
  if (auto* o = newBestMark.get()) o->setActive(improved);
  // A slower run shows its own time where a new best would say so.
  if (auto* l = runLabel.get()) {
    l->setText("this run " + format(steps()));
    l->object().setActive(!improved);
  }
  const CourseMedals t = targets();
  const Medal medal = MedalRules::medalFor(best, t);
  std::string name = MedalRules::name(medal);
  // toupper() is undefined for negative values, which a plain char may hold.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (auto* l = medalLabel.get()) l->setText(name);
  if (auto* i = medalImage.get()) i->color = medalColor(medal);
  if (auto* l = nextLabel.get()) {
    const auto next = MedalRules::next(medal, t);
    std::string text = "top medal!";
    if (next) {
      // Targets are in seconds and format() takes steps: 41.25 s gives 4950 and "0:41.25".
      // Rounding matters because a product a hair under 4950 would otherwise be cut to 4949 and
      // show "0:41.24".
      const std::string at = format(static_cast<int>(std::lround(next->second * 120.0)));
      // The author medal takes beating the time; the others take reaching it.
      text = next->first == Medal::Author ? "author: beat " + at
                                          : std::string(MedalRules::name(next->first)) + " in " + at;
    }
    l->setText(text);
  }
}

CourseMedals RunTimer::targets() {
  if (const StuntCourse* c = runtime().findFirst<StuntCourse>())
    if (const CourseGeometry* g = c->geometry()) return g->plan().medals;
  return {};
}

void RunTimer::update() {
  if (auto* l = timerLabel.get()) {
    std::string text = format(steps());
    // Leaves the label alone while the text stays the same, as before the release and after the
    // finish.
    if (text != shown_) {
      l->setText(text);
      shown_ = std::move(text);
    }
  }
}

std::string RunTimer::format(int steps) {
  // Widened first, since steps * 100 could overflow an int. 7261 steps make 6050 hundredths, shown
  // as "1:00.50".
  const long long hundredths = static_cast<long long>(steps) * 100 / 120;
  char out[32];
  std::snprintf(out, sizeof out, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  return out;
}

// These strings address saved data, so changing them would lose players' stored times and records.
std::string RunTimer::bestKey(int level) { return "stuntbest" + std::to_string(level); }
std::string RunTimer::recordKey(int level) { return "stuntrecord" + std::to_string(level); }

vorn::Color RunTimer::medalColor(Medal m) {
  switch (m) {
    case Medal::None:
      return {0.3f, 0.3f, 0.32f, 0.6f};
    case Medal::Bronze:
      return {0.8f, 0.5f, 0.25f, 1.f};
    case Medal::Silver:
      return {0.78f, 0.8f, 0.84f, 1.f};
    case Medal::Gold:
      return {1.f, 0.8f, 0.15f, 1.f};
    case Medal::Author:
      return {0.3f, 0.85f, 0.6f, 1.f};
  }
  // Reached only by a value outside the enum; having no default case lets the compiler warn when a
  // new medal lacks a colour.
  return {1, 1, 1, 1};
}

void RunTimer::describe(vorn::TypeBuilder<RunTimer>& t) {
  t.staticField("instance", &RunTimer::instance);
  t.field("timerLabel", &RunTimer::timerLabel);
  t.field("bestLabel", &RunTimer::bestLabel);
  t.field("newBestMark", &RunTimer::newBestMark);
  t.field("runLabel", &RunTimer::runLabel);
  t.field("medalLabel", &RunTimer::medalLabel);
  t.field("medalImage", &RunTimer::medalImage);
  t.field("nextLabel", &RunTimer::nextLabel);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<RunTimer>("RunTimer");
