#pragma once
// The graphics preset selector of both settings panels: Low, Medium and High buttons, the
// chosen one lit. The choice is saved under "graphicsquality"; --quality picks one for a
// single run without saving it, until the player chooses in a panel.
#include <optional>
#include <vector>

#include "engine/reflect/type_builder.h"
#include "engine/render/quality.h"

namespace vorn {
class Prefs;
}

class VornQuality : public vorn::Component {
 public:
  static constexpr const char* kKey = "graphicsquality";

  /// The preset of this run from the command line, if any (the session sets it).
  static std::optional<vorn::Quality> runOverride;

  /// Per button, low to high: the look shown while that preset is chosen.
  std::vector<vorn::Ref<vorn::SceneObject>> selectedLooks;

  void start() override;
  /// Chooses preset `index` (0 Low, 1 Medium, 2 High) and saves it.
  void QualityBtn(int index);

  /// The preset drawn now: the run's override, else the saved one, else `fallback`.
  static vorn::Quality current(const vorn::Prefs& prefs, vorn::Quality fallback = vorn::Quality::High);

  static void describe(vorn::TypeBuilder<VornQuality>& t);

 private:
  void showChoice();
};
