#pragma once
// A small fixed scene shared by the picture tests: a few meshes, a panel with icons and
// fills, Latin and Chinese text.
#include "engine/render/renderer.h"

namespace vorn::test {

inline constexpr int kGoldenWidth = 320;
inline constexpr int kGoldenHeight = 180;

/// Queues the fixed scene into `r` for a frame of the golden size.
void drawFixedScene(Renderer& r);

}  // namespace vorn::test
