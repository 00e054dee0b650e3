/*
 * Keeps the ownership tree of objects and turns changes of flag, parent or placement into enable
 * and disable moments for components. setActive and setParent both end in refreshActivity, which
 * works out the effective state, notifies this object's components through fireActivation and then
 * descends. Destruction is only marked here and handed to the runtime.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cassert>

#include "engine/core/runtime.h"

namespace vorn {

SceneObject::SceneObject(Runtime& runtime, std::string name, bool rect)
    : runtime_(&runtime),
      name_(std::move(name)),
      transform_(rect ? std::make_unique<RectTransform>(*this) : std::make_unique<Transform>(*this)) {}

SceneObject::~SceneObject() {
  // Children first, then components, so that no child outlives the transform it hangs from.
  children_.clear();
  components_.clear();
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActivity();
}

void SceneObject::setActiveSelfUnplaced(bool active) {
  assert(!placed_ && "use setActive on a live object");
  activeSelf_ = active;
}

// An object is active only if its parent is too, so the new state is stored before the children
// read it. An unchanged state ends the walk: showing a child of a hidden parent fires nothing.
void SceneObject::refreshActivity() {
  const bool now = placed_ && !destroyPending_ && activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  fireActivation(now);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActivity();
}

void SceneObject::fireActivation(bool nowActive) {
  Ref<SceneObject> self(this);
  // Indexing with a fresh size each round tolerates a moment that attaches another component and
  // reallocates the vector.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!activeInHierarchy_) break;  // an earlier component hid us again
      if (c->wakeOnce() && (!self.get() || !activeInHierarchy_)) break;
      if (c->canGoLive()) c->goLive();
    } else {
      c->goDormant();
    }
  }
  // A moment that flipped the object again has already told the systems its final state.
  if (activeInHierarchy_ == nowActive) runtime_->notifyActivity(*this, nowActive);
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  for (SceneObject* p = newParent; p; p = p->parent_) assert(p != this && "an object cannot hang below itself");
  runtime_->noteReparent();
  // The world pose must be read while the old parent is still linked; setPositionAndRotation then
  // converts it using the new one.
  const glm::vec3 pos = transform_->position();
  const glm::quat rot = transform_->rotation();

  // Holds ownership between the two lists, as erasing the slot would otherwise destroy this
  // object. It is appended to the new list, so it becomes the last sibling.
  std::unique_ptr<SceneObject> self;
  auto& from = parent_ ? parent_->children_ : runtime_->rootsForReparent();
  for (auto it = from.begin(); it != from.end(); ++it)
    if (it->get() == this) {
      self = std::move(*it);
      from.erase(it);
      break;
    }
  assert(self && "object not found under its parent");
  parent_ = newParent;
  auto& to = newParent ? newParent->children_ : runtime_->rootsForReparent();
  to.push_back(std::move(self));
  if (keepWorldPose) transform_->setPositionAndRotation(pos, rot);
  refreshActivity();
}

// Empty parts are skipped, so "/A//B" finds the same object as "A/B", and an empty path returns
// this object. Among siblings sharing a name, the first one not pending destruction wins.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const SceneObject* next = nullptr;
    for (auto& c : at->children_)
      if (c->name_ == part && !c->destroyPending_) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const { return parent_ ? parent_->path() + "/" + name_ : "/" + name_; }

Component& SceneObject::attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner is set before registration and waking, so code run from either can reach the object.
  // On an inactive object, waking is left to fireActivation.
  c->object_ = this;
  components_.push_back(std::move(component));
  runtime_->registerComponent(*c);
  if (activeInHierarchy_) {
    c->wakeOnce();
    if (c->canGoLive()) c->goLive();
  }
  return *c;
}

void SceneObject::keepAcrossLoads() {
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  root->kept_ = true;
}

// Reads the current root, so a child moved under another root takes on that root's flag.
bool SceneObject::keptAcrossLoads() const {
  const SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->kept_;
}

void SceneObject::destroy() {
  if (destroyPending_) return;
  destroyPending_ = true;
  runtime_->scheduleDestroy(*this);
}

}  // namespace vorn
