#pragma once
// The language switch of a settings panel: flips the interface between Chinese and English
// at once and saves the choice.
#include <string>

#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class LanguageVorn : public vorn::Component {
 public:
  /// Saved choice: 0 Chinese, 1 English; absent until the player picks one.
  static constexpr const char* kKey = "Language";

  vorn::Ref<vorn::Label> label;  ///< shows the language in use

  void start() override;
  void Toggle();

  /// The saved language ("zh", "en"), or empty when the player never picked one.
  static std::string saved(const vorn::Prefs& prefs);

  static void describe(vorn::TypeBuilder<LanguageVorn>& t);

 private:
  void show();
};
