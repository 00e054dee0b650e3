#pragma once
/// Scene and prefab files: JSON descriptions of objects, their components and field values,
/// references by object path and button bindings. Loading is strict and all-or-nothing.
///
///   {"objects": [{"name": "Canvas", "rect": {...}, "components": [{"type": "Canvas"}],
///                 "children": [...]},
///                {"prefab": "Assets/Scenes/Prefabs/car.json", "name": "Car0",
///                 "overrides": [{"path": "Body", "type": "MeshRenderer", "fields": {...}}]}]}
///
/// Paths in field values are absolute ("/Canvas/Panel") or, inside a prefab, relative to
/// the prefab's root ("./Body/Wheel").
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/scene/json_file.h"

namespace vorn {

/// The new root objects, or "file:line: /Obj/Path: Type.field: message".
using SceneLoadResult = Result<std::vector<SceneObject*>>;

/// Builds every object of the scene file at `assetRoot/relativePath` and places them (wake,
/// enable). On any error nothing of the file is left in the runtime.
SceneLoadResult loadSceneFile(Runtime& runtime, const std::string& assetRoot, const std::string& relativePath);
/// The same from already parsed JSON (scenario scripts, tests).
SceneLoadResult loadSceneJson(Runtime& runtime, const std::string& assetRoot, const JsonFile& file);

/// Builds one prefab file under `parent` (null: a root) and places it.
SceneLoadResult instantiatePrefab(Runtime& runtime, const std::string& assetRoot, const std::string& relativePath,
                                  SceneObject* parent);

/// Adds a component of `type` with `fields` (the scene-file field syntax) to an existing
/// object. Paths resolve at once. When anything is wrong the object stays as it was.
Result<Component*> addComponentFromJson(SceneObject& object, const std::string& type, const Json& fields);

/// Sets fields of an existing component from JSON (same syntax). All or nothing is not
/// promised here: fields before the bad one are set.
Result<void> setFieldsFromJson(Component& component, const Json& fields);

/// A scene loader for Runtime::setSceneLoader: build index i loads `scenes[i]`. Errors are
/// logged (one line naming file, line, object and field).
Runtime::SceneLoader makeSceneLoader(std::string assetRoot, std::vector<std::string> scenes);

}  // namespace vorn
