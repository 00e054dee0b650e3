#pragma once
/// Scene objects: a named node with a transform, children and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace vorn {

class Runtime;

class SceneObject : public Handled {
 public:
  /// Objects are made by Runtime::createObject, never directly.
  SceneObject(Runtime& runtime, std::string name, bool rect);
  ~SceneObject() override;

  Runtime& runtime() const { return *runtime_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Shows or hides the object; components get their enable/disable moments at once.
  void setActive(bool active);
  /// Loaders set the flag of an object that is not placed yet, without any moment.
  void setActiveSelfUnplaced(bool active);
  /// Whether the runtime has woken this object's tree (loaders build trees unplaced).
  bool placed() const { return placed_; }

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  RectTransform* rectTransform() { return transform_->asRect(); }

  SceneObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  /// The child at `index`, or nullptr when there is none.
  SceneObject* child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  /// Moves this object under `parent` (nullptr: a root), keeping its world pose if asked.
  void setParent(SceneObject* parent, bool keepWorldPose = true);
  /// Object at a relative path "A/B/C" below this one, or nullptr.
  SceneObject* find(std::string_view relativePath) const;
  /// "/Root/Child/Leaf".
  std::string path() const;

  /// Adds a component; on an active object it wakes and is enabled at once.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component& attach(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// First T on this object or below (depth first); inactive objects only if asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& c : children_)
      if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }

  /// The object (and its children) survive scene loads. Only meaningful on a root; on a
  /// child it marks the child's root.
  void keepAcrossLoads();
  bool keptAcrossLoads() const;

  /// Destroys the object and its children at the end of the frame.
  void destroy();
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class Runtime;
  void refreshActivity();
  void fireActivation(bool nowActive);

  Runtime* runtime_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // becomes true when the runtime places the object
  bool kept_ = false;
  bool destroyPending_ = false;
  bool placed_ = false;
  SceneObject* parent_ = nullptr;
  std::unique_ptr<Transform> transform_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace vorn
