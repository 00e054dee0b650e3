#pragma once
// The menu's medal display: a small medal and the best time on every level button of the
// level selection, and the medal count on the main menu. Each level's medal comes from its
// saved best time and its course's targets.
#include <vector>

#include "Assets/Scripts/MedalRules.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class MedalBoard : public vorn::Component {
 public:
  /// The main menu's count: one for every medal earned (a gold brings bronze and silver too).
  vorn::Ref<vorn::Label> medalCount;

  void start() override;

  /// The medal of each level, as shown (20 entries once started).
  const std::vector<Medal>& medals() const { return medals_; }

  static void describe(vorn::TypeBuilder<MedalBoard>& t);

 private:
  std::vector<Medal> medals_;
};
