#pragma once
/// GLSL sources of the renderer (internal).

namespace vorn::shaders {
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kUiVertex;
/// Without its #version line: the renderer prefixes it with ICONS 0 or 1.
extern const char* const kUiFragment;
}  // namespace vorn::shaders
