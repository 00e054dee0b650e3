#pragma once
/// GLSL sources of the renderer (internal). Each goes through shaderSource(), which puts
/// the target's version line first; the scene fragment needs SHADOW_TAPS (0, 4 or 9), the
/// sky SKY_SUN (0 or 1), the interface IconField's layout (ICON_CELL, ICON_COLUMNS,
/// ICON_SCALE, ICON_EXTENT, ICON_COUNT).

namespace vorn::shaders {
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSkyGridVertex;
extern const char* const kSkyGridFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kLayerVertex;
extern const char* const kLayerTilesVertex;
extern const char* const kLayerFragment;
}  // namespace vorn::shaders
