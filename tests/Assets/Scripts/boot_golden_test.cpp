// The boot screen as a player sees it: the loading circle half filled at about 2.94 s.
#include "Assets/Scripts/VornStuntLoading.h"
#include "tests/Assets/Scripts/game_pictures.h"

namespace {

using BootPictures = GamePictures<>;

TEST_F(BootPictures, LoadingCircleHalfFilled) {
  g.start(0);
  g.frames(1);
  g.simulate(2.94);
  auto* loading = g.rt().findFirst<VornStuntLoading>();
  ASSERT_NE(loading, nullptr);
  ASSERT_GE(loading->progress, 0.5f);
  ASSERT_LT(loading->progress, 0.51f);
  check("boot_half");
}

}  // namespace
