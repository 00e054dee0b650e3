#pragma once
// The music slider of a settings panel: music loudness under the master volume, saved as
// soon as it moves.
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class MusicVolumeVorn : public vorn::Component {
 public:
  vorn::Ref<vorn::Slider> slider;

  void start() override;
  void changeMusic();

  static void describe(vorn::TypeBuilder<MusicVolumeVorn>& t);
};
