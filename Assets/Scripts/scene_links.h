#pragma once
// What the game's panels ask of the objects kept across loads (the shared sound system, the
// settings slider), each reached through its instance so a missing one acts on nothing.
#include "Assets/Scripts/SliderVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "engine/core/scene_object.h"

namespace links {

/// The button clip, through the shared sound system.
inline void click() {
  if (auto* s = SoundVorn_System::instaSound.get()) s->ButtonSound();
}
/// Shows or hides an object the scene may not have.
inline void show(const vorn::Ref<vorn::SceneObject>& o, bool on) {
  if (auto* p = o.get()) p->setActive(on);
}
/// Stores the settings slider's volume.
inline void saveVolume() {
  if (auto* s = SliderVorn::instanceSC.get()) s->save();
}

}  // namespace links
