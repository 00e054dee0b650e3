/*
 * Builds scene objects from parsed JSON and reports the first error with its file, line, object
 * path and field. A Builder creates the objects detached, fills in transforms and components, and
 * recurses into children and prefabs, while references to other objects are queued. resolve() must
 * run after the whole tree is built, because a path may name an object that comes later in the
 * file. Only then are the new roots placed; if anything failed, they are destroyed instead. The
 * same field reading also serves components added or changed from code.
 */
#include "engine/scene/scene_loader.h"

#include <functional>
#include <map>
#include <memory>

#include "engine/core/log.h"
#include "engine/reflect/field_codec.h"
#include "engine/reflect/type_registry.h"

namespace vorn {

namespace {

// The place being read, kept up to date so that an error can name it. It holds a pointer into the
// JSON and not a line, so lineOf() does its walk only when a message is formatted. The file is not
// owned and must outlive this.
struct Where {
  const JsonFile* file = nullptr;
  std::string pointer;
  std::string objectPath;
  std::string field;  // "Type.field" or "transform" etc.
};

// Joins the parts that are known, for example: level.json:12: /Car/Wheel: transform: unknown key
// "size". Without a file the position is left out.
std::string format(const Where& w, const std::string& message) {
  std::string s = w.file ? w.file->path + ":" + std::to_string(w.file->lineOf(w.pointer)) + ": " : "";
  if (!w.objectPath.empty()) s += w.objectPath + ": ";
  if (!w.field.empty()) s += w.field + ": ";
  return s + message;
}

// One Builder serves one load. Its methods share where_ and a sticky error: each returns null or
// false once something failed, and the callers unwind without adding to it.
class Builder final : public FieldReader {
 public:
  Builder(Runtime& rt, std::string assetRoot) : rt_(rt), assetRoot_(std::move(assetRoot)) {}

  void fail(std::string message) override {
    // The first error wins, since where_ may have moved on by the time a later one is raised.
    if (error_.empty()) error_ = format(where_, message);
  }
  void resolveLater(std::string path, std::function<void(SceneObject*, FieldReader&)> assign) override {
    // Saves the place, the "./" base and the field being read, because all of them will have
    // changed when resolve() runs.
    fixups_.push_back({std::move(path), std::move(assign), where_, prefabRoot_, reading_, readingField_});
  }
  Runtime& runtime() override { return rt_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  /// Builds the object described at `pointer` of `file` under `parent`.
  SceneObject* build(const JsonFile& file, const Json& j, const std::string& pointer, SceneObject* parent,
                     SceneObject* prefabRoot, int depth) {
    // Until the object exists, messages name it by the path it is about to get.
    const std::string leaf = j.is_object() && j.contains("name") && j["name"].is_string() && !j.contains("prefab")
                                 ? j["name"].get<std::string>()
                                 : "?";
    where_ = {&file, pointer, (parent ? parent->path() : std::string()) + "/" + leaf, ""};
    // Children and prefabs both add one to the depth, so a prefab that includes itself stops at 33
    // instead of recursing without end. fail() returns nothing; the comma supplies the null that
    // the caller tests.
    if (depth > 32) return fail("objects nest too deep (a prefab that includes itself?)"), nullptr;
    if (!j.is_object()) return fail("expected an object description"), nullptr;
    static const char* kKeys[] = {"name",       "tag",      "active", "transform", "rect",
                                  "components", "children", "prefab", "overrides", "comment"};
    // A misspelt key is an error rather than a setting silently lost. "comment" is accepted and
    // otherwise ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : kKeys) known |= it.key() == k;
      if (!known) {
        where_.pointer = pointer + "/" + pointerKey(it.key());
        return fail("unknown key \"" + it.key() + "\""), nullptr;
      }
    }
    SceneObject* obj = nullptr;
    if (j.contains("prefab")) {
      where_.pointer = pointer + "/prefab";
      if (!j["prefab"].is_string()) return fail("\"prefab\" must be a file path"), nullptr;
      const JsonFile* pf = loadPrefab(j["prefab"].get<std::string>());
      if (!pf) return nullptr;
      if (!pf->root.is_object() || !pf->root.contains("root"))
        return where_ = {pf, "", "", ""}, fail("a prefab file needs a \"root\" object"), nullptr;
      // The prefab's object is built first and the rest of this description is applied on top of
      // it. Passing no prefab root makes that object the base for "./" paths inside the prefab
      // file.
      obj = build(*pf, pf->root["root"], "/root", parent, nullptr, depth + 1);
      if (!obj) return nullptr;
    } else {
      where_.pointer = pointer + "/name";
      if (!j.contains("name") || !j["name"].is_string()) return fail("every object needs a \"name\""), nullptr;
      obj = &rt_.createDetached(j["name"].get<std::string>(), parent, j.contains("rect"), true);
      // Outside a prefab the topmost object becomes the base for "./" paths, and its children
      // inherit it.
      if (!prefabRoot) prefabRoot = obj;
    }
    // Components and children written beside a "prefab" key look up "./" paths from the instance,
    // not from the object that encloses it.
    SceneObject* myPrefabRoot = j.contains("prefab") ? obj : prefabRoot;
    if (j.contains("name")) {
      where_.pointer = pointer + "/name";
      if (!j["name"].is_string()) return fail("\"name\" must be a string"), nullptr;
      obj->setName(j["name"].get<std::string>());
    }
    // The path is read again because a "name" beside "prefab" may just have renamed the object.
    where_ = {&file, pointer, obj->path(), ""};
    if (j.contains("tag")) {
      where_.pointer = pointer + "/tag";
      if (!j["tag"].is_string()) return fail("\"tag\" must be a string"), nullptr;
      obj->setTag(j["tag"].get<std::string>());
    }
    if (j.contains("active")) {
      where_.pointer = pointer + "/active";
      if (!j["active"].is_boolean()) return fail("\"active\" must be true or false"), nullptr;
      obj->setActiveSelfUnplaced(j["active"].get<bool>());
    }
    if (j.contains("transform") && !readTransform(*obj, j["transform"], pointer + "/transform", false)) return nullptr;
    if (j.contains("rect")) {
      // An instance keeps the kind of transform its prefab root was created with, and "rect"
      // cannot change that afterwards.
      if (!obj->rectTransform()) {
        where_.pointer = pointer + "/rect";
        return fail("\"rect\" on an object whose prefab root has a plain transform"), nullptr;
      }
      if (!readTransform(*obj, j["rect"], pointer + "/rect", true)) return nullptr;
    }
    // Nested build() calls set prefabRoot_ too, so each puts back what it found; the overrides
    // read after the children rely on that. A failed return skips this, as nothing more is read
    // after an error.
    const SceneObject* savedRoot = prefabRoot_;
    prefabRoot_ = myPrefabRoot;
    if (j.contains("components")) {
      const Json& cs = j["components"];
      where_.pointer = pointer + "/components";
      if (!cs.is_array()) return fail("\"components\" must be an array"), nullptr;
      for (size_t i = 0; i < cs.size(); ++i)
        if (!addComponent(file, *obj, cs[i], pointer + "/components/" + std::to_string(i))) return nullptr;
    }
    if (j.contains("children")) {
      const Json& ch = j["children"];
      where_ = {&file, pointer + "/children", obj->path(), ""};
      if (!ch.is_array()) return fail("\"children\" must be an array"), nullptr;
      for (size_t i = 0; i < ch.size(); ++i)
        if (!build(file, ch[i], pointer + "/children/" + std::to_string(i), obj, myPrefabRoot, depth + 1))
          return nullptr;
    }
    // Overrides come last so that their paths can reach the children added above as well as the
    // prefab's own objects, and so that their values win.
    if (j.contains("overrides") && !applyOverrides(file, *obj, j["overrides"], pointer + "/overrides")) return nullptr;
    prefabRoot_ = savedRoot;
    return obj;
  }

  // Reads both "transform" and "rect", for new objects and for overrides. Rotation and scale are
  // allowed in either, "position" only in a plain transform. The file is taken from where_, so the
  // caller must have set it.
  bool readTransform(SceneObject& o, const Json& j, const std::string& pointer, bool rect) {
    where_ = {where_.file, pointer, o.path(), rect ? "rect" : "transform"};
    if (!j.is_object()) return fail("expected an object"), false;
    Transform& t = o.transform();
    for (auto it = j.begin(); it != j.end(); ++it) {
      where_.pointer = pointer + "/" + pointerKey(it.key());
      const std::string& k = it.key();
      glm::vec3 v3{0.f};
      glm::vec2 v2{0.f};
      if (k == "position" && !rect) {
        FieldCodec<glm::vec3>::read(v3, it.value(), *this);
        t.setLocalPosition(v3);
      } else if (k == "rotation") {
        FieldCodec<glm::vec3>::read(v3, it.value(), *this);
        t.setLocalEulerAngles(v3);
      } else if (k == "scale") {
        FieldCodec<glm::vec3>::read(v3, it.value(), *this);
        t.setLocalScale(v3);
      } else if (rect && (k == "anchorMin" || k == "anchorMax" || k == "anchoredPosition" || k == "sizeDelta" ||
                          k == "pivot")) {
        FieldCodec<glm::vec2>::read(v2, it.value(), *this);
        RectTransform& r = *o.rectTransform();
        if (k == "anchorMin") r.anchorMin = v2;
        if (k == "anchorMax") r.anchorMax = v2;
        if (k == "anchoredPosition") r.anchoredPosition = v2;
        if (k == "sizeDelta") r.sizeDelta = v2;
        if (k == "pivot") r.pivot = v2;
      } else if (rect && k == "anchors") {
        // Shorthand: [minX, minY, maxX, maxY].
        glm::vec4 v4{0.f};
        FieldCodec<glm::vec4>::read(v4, it.value(), *this);
        // [0, 0, 1, 0.5] gives a minimum of (0, 0) and a maximum of (1, 0.5). Json keeps its keys
        // sorted, so "anchors" is read after "anchorMin" and "anchorMax" and wins over them.
        o.rectTransform()->anchorMin = {v4.x, v4.y};
        o.rectTransform()->anchorMax = {v4.z, v4.w};
      } else {
        return fail("unknown key \"" + k + "\""), false;
      }
      // The codecs are handed this Builder as their reader, so a bad value shows up here through
      // failed(), after the setter has already run.
      if (failed()) return false;
    }
    return true;
  }

  bool addComponent(const JsonFile& file, SceneObject& obj, const Json& c, const std::string& pointer) {
    where_ = {&file, pointer, obj.path(), ""};
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      return fail("a component needs a \"type\""), false;
    const std::string type = c["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::global().find(type);
    where_.pointer = pointer + "/type";
    if (!info) return fail("unknown component type \"" + type + "\""), false;
    if (!info->create) return fail("type \"" + type + "\" cannot be created from scene data"), false;
    // Attached before its fields are read, which is possible because the object is still detached
    // and is placed only once the whole load has succeeded.
    Component& comp = obj.attach(info->create());
    return readFields(file, comp, *info, c, pointer, true, obj.path());
  }

  // Shared by component descriptions, overrides and the entry points for code. With allowType
  // false, "type" is looked up like any other field name.
  bool readFields(const JsonFile& file, Component& comp, const TypeInfo& info, const Json& c,
                  const std::string& pointer, bool allowType, const std::string& objectPath) {
    if (!c.is_object()) return fail("component fields must be a JSON object"), false;
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& k = it.key();
      // An empty path marks fields that came from code, with no file or line to report.
      where_ = {file.path.empty() ? nullptr : &file, pointer + "/" + pointerKey(k), objectPath, info.name + "." + k};
      if (allowType && k == "type") continue;
      // Handled here for every component, ahead of the registered fields, so a field registered as
      // "enabled" would not be reached.
      if (k == "enabled") {
        if (!it.value().is_boolean()) return fail("expected true or false"), false;
        comp.setEnabled(it.value().get<bool>());
        continue;
      }
      const FieldInfo* f = info.field(k);
      if (!f) return fail("unknown field"), false;
      // An override reads a field the prefab already set: lookups queued by the first read
      // point into storage the second read replaces, so they are dropped.
      std::erase_if(fixups_, [&](const Fixup& x) { return x.component == &comp && x.field == f; });
      // Lets resolveLater() tag what it queues with this component and field, which is how a later
      // override finds the lookups to drop.
      reading_ = &comp;
      readingField_ = f;
      f->read(comp, it.value(), *this);
      reading_ = nullptr;
      readingField_ = nullptr;
      if (failed()) return false;
    }
    return true;
  }

  // Applies the entries in order, so a later one wins where two set the same value. Each has its
  // keys checked before its target is changed, but changes made by earlier entries stay until the
  // caller discards the whole tree.
  bool applyOverrides(const JsonFile& file, SceneObject& root, const Json& list, const std::string& pointer) {
    where_ = {&file, pointer, root.path(), "overrides"};
    if (!list.is_array()) return fail("expected an array"), false;
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& o = list[i];
      const std::string p = pointer + "/" + std::to_string(i);
      where_ = {&file, p, root.path(), "overrides"};
      if (!o.is_object()) return fail("expected an object"), false;
      for (auto it = o.begin(); it != o.end(); ++it) {
        static const char* kKeys[] = {"path", "active", "transform", "rect", "type", "fields", "comment"};
        bool known = false;
        for (const char* k : kKeys) known |= it.key() == k;
        if (!known) {
          where_.pointer = p + "/" + pointerKey(it.key());
          return fail("unknown key \"" + it.key() + "\""), false;
        }
      }
      if (o.contains("type") && !o["type"].is_string()) return fail("\"type\" must be a component type name"), false;
      if (o.contains("fields") && !o.contains("type")) return fail("\"fields\" needs the component's \"type\""), false;
      SceneObject* target = &root;
      if (o.contains("path")) {
        if (!o["path"].is_string()) return fail("\"path\" must be a string"), false;
        const std::string path = o["path"].get<std::string>();
        // A missing or empty path means the instance itself.
        if (!path.empty()) target = root.find(path);
        if (!target) return fail("the prefab has no object \"" + path + "\""), false;
      }
      if (o.contains("active")) {
        if (!o["active"].is_boolean()) return fail("\"active\" must be true or false"), false;
        target->setActiveSelfUnplaced(o["active"].get<bool>());
      }
      if (o.contains("transform") && !readTransform(*target, o["transform"], p + "/transform", false)) return false;
      if (o.contains("rect") && !readTransform(*target, o["rect"], p + "/rect", true)) return false;
      if (o.contains("type")) {
        const std::string type = o["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::global().find(type);
        if (!info) return fail("unknown component type \"" + type + "\""), false;
        Component* comp = nullptr;
        // The search does not stop at a match, so if the target has several components of this
        // type the last one is overridden.
        for (auto& c : target->components())
          if (TypeRegistry::global().typeOf(*c) == info) comp = c.get();
        if (!comp) return fail(target->path() + " has no " + type + " to override"), false;
        if (o.contains("fields") && !readFields(file, *comp, *info, o["fields"], p + "/fields", false, target->path()))
          return false;
      }
    }
    return true;
  }

  /// Runs the deferred path lookups once every object exists.
  bool resolve() {
    for (auto& f : fixups_) {
      if (failed()) return false;
      where_ = f.where;
      SceneObject* o = nullptr;
      // "./Wheel" is searched from the saved base and "./" alone is the base itself. Other paths
      // go to the runtime, as does a "./" path when no object was built and the base is null.
      if (f.path.rfind("./", 0) == 0 && f.base)
        o = f.path.size() == 2 ? const_cast<SceneObject*>(f.base) : f.base->find(f.path.substr(2));
      else
        o = rt_.find(f.path);
      // The callback gets null when nothing was found, and an error it raises is reported at the
      // place restored above. It must not queue further lookups, since growing fixups_ would
      // invalidate this loop.
      f.assign(o, *this);
    }
    return !failed();
  }

  const JsonFile* loadPrefab(const std::string& rel) {
    // Each prefab is read and parsed once per Builder, however many instances a scene has.
    if (auto it = prefabs_.find(rel); it != prefabs_.end()) return it->second.get();
    auto file = readJsonFile(assetRoot_ + "/" + rel);
    if (!file) return fail(file.error()), nullptr;
    // Replaces the full path, so that later messages name the file relative to the asset root.
    file->path = rel;
    auto owned = std::make_unique<JsonFile>(std::move(*file));
    const JsonFile* ptr = owned.get();
    prefabs_[rel] = std::move(owned);
    return ptr;
  }

 private:
  // A path lookup put off until all objects exist, with what is needed to report it, resolve it or
  // drop it.
  struct Fixup {
    std::string path;
    std::function<void(SceneObject*, FieldReader&)> assign;
    Where where;
    // Where "./" paths start; null when the fields were not read through build().
    const SceneObject* base;
    const Component* component;  // whose field queued it
    const FieldInfo* field;
  };
  Runtime& rt_;
  std::string assetRoot_;
  std::string error_;
  Where where_;
  const SceneObject* prefabRoot_ = nullptr;
  const Component* reading_ = nullptr;
  const FieldInfo* readingField_ = nullptr;
  std::vector<Fixup> fixups_;
  // Owns the parsed prefabs. where_ and the queued fixups point into them, so entries stay until
  // the Builder goes.
  std::map<std::string, std::unique_ptr<JsonFile>> prefabs_;
};

void discard(Runtime& rt, const std::vector<SceneObject*>& roots) {
  for (SceneObject* r : roots) rt.destroyImmediate(*r);
}

}  // namespace

SceneLoadResult loadSceneJson(Runtime& rt, const std::string& assetRoot, const JsonFile& file) {
  Builder b(rt, assetRoot);
  const Json& root = file.root;
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array())
    return fail(file.path + ":1: a scene file needs an \"objects\" array");
  std::vector<SceneObject*> made;
  const Json& objs = root["objects"];
  for (size_t i = 0; i < objs.size() && !b.failed(); ++i) {
    // A failed build() returns null even if it had already created its root. A grown root count
    // reveals that half-built object, so it is destroyed with the others.
    const size_t before = rt.roots().size();
    SceneObject* o = b.build(file, objs[i], "/objects/" + std::to_string(i), nullptr, nullptr, 0);
    if (o)
      made.push_back(o);
    else if (rt.roots().size() > before)
      made.push_back(rt.roots().back().get());
  }
  if (b.failed() || !b.resolve()) {
    discard(rt, made);
    return fail(b.error());
  }
  // Placing waits until every object is built and every reference resolved, so none is placed into
  // a half-loaded scene.
  for (SceneObject* o : made) rt.place(*o);
  return made;
}

SceneLoadResult loadSceneFile(Runtime& rt, const std::string& assetRoot, const std::string& rel) {
  // Read errors carry the full path; errors found while building carry the relative one set below.
  auto file = readJsonFile(assetRoot + "/" + rel);
  if (!file) return fail(file.error());
  file->path = rel;
  return loadSceneJson(rt, assetRoot, *file);
}

SceneLoadResult instantiatePrefab(Runtime& rt, const std::string& assetRoot, const std::string& rel,
                                  SceneObject* parent) {
  Builder b(rt, assetRoot);
  JsonFile wrapper;
  wrapper.path = rel;
  wrapper.root = Json::object({{"prefab", rel}});
  const size_t before = parent ? parent->childCount() : rt.roots().size();
  SceneObject* o = b.build(wrapper, wrapper.root, "", parent, nullptr, 0);
  if (!o || !b.resolve()) {
    const size_t after = parent ? parent->childCount() : rt.roots().size();
    // The count tells whether a failed build left an object behind; it would be the last child, or
    // the last root when there is no parent.
    if (after > before) rt.destroyImmediate(parent ? *parent->child(after - 1) : *rt.roots().back());
    return fail(b.error());
  }
  // Under a parent that is not placed yet, the new object is left unplaced too.
  if (!parent || parent->placed()) rt.place(*o);
  return std::vector<SceneObject*>{o};
}

Result<Component*> addComponentFromJson(SceneObject& object, const std::string& type, const Json& fields) {
  const TypeInfo* info = TypeRegistry::global().find(type);
  if (!info || !info->create) return fail("unknown component type \"" + type + "\"");
  // Fields are read before the component joins the object, so it wakes with its values
  // and a bad value leaves the object untouched.
  std::unique_ptr<Component> comp = info->create();
  Builder b(object.runtime(), "");
  JsonFile none;
  // The lookups can be resolved at once, because no further objects are going to be built.
  if (!b.readFields(none, *comp, *info, fields, "", false, object.path()) || !b.resolve()) return fail(b.error());
  return &object.attach(std::move(comp));
}

// Writes straight into the live component, field by field, so fields read before a bad value keep
// their new values.
Result<void> setFieldsFromJson(Component& component, const Json& fields) {
  const TypeInfo* info = TypeRegistry::global().typeOf(component);
  if (!info) return fail("the component's type is not registered");
  Builder b(component.runtime(), "");
  JsonFile none;
  if (!b.readFields(none, component, *info, fields, "", false, component.object().path()) || !b.resolve())
    return fail(b.error());
  return success();
}

// The returned function owns its copies of the root and the scene list, and index counts from 0 in
// that list. A failure is both logged and stored in the runtime before it returns false.
Runtime::SceneLoader makeSceneLoader(std::string assetRoot, std::vector<std::string> scenes) {
  return [assetRoot = std::move(assetRoot), scenes = std::move(scenes)](Runtime& rt, int index) {
    if (index < 0 || index >= static_cast<int>(scenes.size())) {
      logError("no scene with build index " + std::to_string(index));
      rt.setSceneFailure("no scene with build index " + std::to_string(index));
      return false;
    }
    SceneLoadResult r = loadSceneFile(rt, assetRoot, scenes[static_cast<size_t>(index)]);
    if (r && r->empty())
      // Nothing to show or run: as damaged as a file that does not parse.
      r = fail(scenes[static_cast<size_t>(index)] + ":1: the scene holds no objects");
    if (!r) {
      logError(r.error());
      rt.setSceneFailure(r.error());
    }
    return r.ok();
  };
}

}  // namespace vorn
