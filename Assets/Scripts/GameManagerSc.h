#pragma once
// The driving scene's session manager: shows the chosen level, and serves the pause, settings,
// restart, home, next-level and vibration buttons with their time scale and listener volume.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/reflect/type_builder.h"

class GameManagerSc : public vorn::Component {
 public:
  static constexpr int kMenuScene = 1;
  static constexpr int kDrivingScene = 2;
  static constexpr int kLastLevel = 19;

  static vorn::Ref<GameManagerSc> instaGm;

  std::vector<vorn::Ref<vorn::SceneObject>> Vornstuntlevls;
  vorn::Ref<vorn::SceneObject> pausedPop;
  vorn::Ref<vorn::SceneObject> settingPopg;
  vorn::Ref<vorn::SceneObject> offvbrt;
  vorn::Ref<vorn::SceneObject> onvbrt;
  vorn::Ref<vorn::SceneObject> canvsgplay;
  const vorn::AudioClip* audioClip = nullptr;

  void start() override;

  void PasuSound();
  void pausedBtn();
  void ResumeBtn();
  void RestartBtn();
  void HomeBtn();
  void VornNext_button();
  void settingBtn();
  void DoneBtnG();
  void mainMdone();
  void onbtnvbrt();
  void offbtnvbrt();

  static void describe(vorn::TypeBuilder<GameManagerSc>& t);
};
