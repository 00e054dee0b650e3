/*
 * Holds the GLSL bodies for lit geometry, shadow depth, sky, cached interface layers and the
 * interface itself. They carry no #version line, and some need macros (SHADOW_TAPS, SKY_SUN, the
 * ICON_ values) defined ahead of the body, which is where shaderSource() puts its defines. A
 * vertex text and its fragment text must agree on the names and types of what passes between them,
 * and attribute locations must match the vertex arrays they are drawn with. The sky and
 * whole-layer shapes come from gl_VertexID alone and read no vertex attributes. Interface
 * positions count pixels with y down, so its vertex shaders flip y for GL.
 */
#include "engine/render/shaders.h"

namespace vorn::shaders {

// --- scene -------------------------------------------------------------------------------

const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = aModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = transpose(inverse(mat3(aModel))) * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec4 uColor2;
uniform int uPattern;
uniform float uScale;
uniform float uLineWidth;
uniform float uSpecular;
uniform float uEmissive;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform int uShadows;
uniform mat4 uLightViewProj;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uShadowFade;
uniform float uShadowMapStep;

// 1 inside a band of `width` (fraction of a cell) centred on whole numbers, antialiased.
float band(float x, float width) {
  float d = abs(fract(x + 0.5) - 0.5);
  float w = max(fwidth(x), 1e-4);
  return 1.0 - smoothstep(width * 0.5 - w, width * 0.5 + w, d);
}

float patternMask() {
  vec2 p = vUv * uScale;
  if (uPattern == 1) return band(p.x, uLineWidth);
  if (uPattern == 2) {
    vec2 w = max(fwidth(p), vec2(1e-4));
    // Box-filtered checker: smooth at a distance instead of shimmering.
    vec2 i = 2.0 * (abs(fract((p - 0.5 * w) * 0.5) - 0.5) - abs(fract((p + 0.5 * w) * 0.5) - 0.5)) / w;
    return 0.5 - 0.5 * i.x * i.y;
  }
  if (uPattern == 3) return max(band(p.x, uLineWidth), band(p.y, uLineWidth));
  return 0.0;
}

float shadowFactor(vec3 n) {
  if (uShadows == 0) return 1.0;
  float slope = 1.0 - max(dot(n, uToLight), 0.0);
  vec4 lp = uLightViewProj * vec4(vWorld + n * uShadowTexel * (1.0 + 2.0 * slope), 1.0);
  vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float s = 0.0;
#if SHADOW_TAPS == 4
  // Four comparisons between texels: the hardware filter blends each one's 2x2.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      s += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - 0.5) * uShadowMapStep, p.z - 0.0015));
  s *= 0.25;
#else
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowMapStep, p.z - 0.0015));
  s /= 9.0;
#endif
  // Fade out towards the edge of the shadowed region.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  float fade = smoothstep(0.0, uShadowFade, min(edge.x, edge.y));
  return mix(1.0, s, fade);
}

void main() {
  vec4 base = mix(uColor, uColor2, patternMask()) * vColor;
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = normalize(uCameraPos - vWorld);
  float shadow = shadowFactor(n);
  float diffuse = max(dot(n, uToLight), 0.0) * shadow;
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  float highlight = pow(max(dot(n, normalize(uToLight + toEye)), 0.0), 48.0) * uSpecular * shadow;
  vec3 lit = base.rgb * (ambient + uLightColor * diffuse) + uLightColor * highlight;
  vec3 color = mix(lit, base.rgb, uEmissive);
  float fog = smoothstep(uFog.x, uFog.y, length(vWorld - uCameraPos));
  fragColor = vec4(mix(color, uFogColor, fog), base.a);
}
)";

// Reads position and model matrix from the same locations as the scene's vertex shader (the matrix
// fills 4 to 7), so one vertex array can serve both. For shadows, uViewProj here must be the
// matrix the lit pass gets as uLightViewProj; otherwise its comparisons look up the wrong texels
// and depths.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPos, 1.0)); }
)";

// Depth is written without any output from here. Nothing is discarded, so a see-through material
// drawn with this casts a full shadow.
const char* const kDepthFragment = R"(
void main() {}
)";

// Vertices 0, 1 and 2 land on (-1,-1), (3,-1) and (-1,3): one triangle that covers the whole
// screen once clipped, without the diagonal seam of two. With z equal to w the depth is 1.0, the
// far plane, so a less-or-equal depth test lets the sky through only where nothing nearer was
// drawn.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Takes the pixel back to a point on the far plane and looks along the ray from the camera to it,
// so uCameraPos must be the eye of the matrix inverted in uInvViewProj. t is the ray's upward
// part: at 0.1 the power 0.6 already gives about a quarter of uSkyTop, and below the horizon
// uSkyGround is reached in full at t = -1/6. The sun's first term is a tight disc, down to about
// 0.03 before its factor five degrees off centre; the second is a wide glow.
const char* const kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uToLight;
uniform vec3 uSunColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float t = dir.y;
  vec3 c = t >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(t, 0.6)) : mix(uSkyHorizon, uSkyGround, clamp(-t * 6.0, 0.0, 1.0));
#if SKY_SUN
  float sun = max(dot(dir, uToLight), 0.0);
  c += uSunColor * (pow(sun, 900.0) * 1.5 + pow(sun, 12.0) * 0.15);
#endif
  fragColor = vec4(c, 1.0);
}
)";

// The same sky worked out only at the corners of a coarse grid over the screen and blended
// between them: a few hundred vertices in place of a ray per pixel (no sun disc).
const char* const kSkyGridVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform int uColumns;
uniform vec2 uCells;
out vec3 vColor;
void main() {
  // One strip: each row's pairs of corners left to right, its first and last repeated so the
  // rows join through empty triangles; every corner is worked out once.
  int perRow = 2 * uColumns + 4;
  int row = gl_VertexID / perRow;
  int j = clamp(gl_VertexID % perRow - 1, 0, 2 * uColumns + 1);
  vec2 p = vec2(float(j / 2), float(row + j % 2)) / uCells * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float t = dir.y;
  vColor = t >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(t, 0.6)) : mix(uSkyHorizon, uSkyGround, clamp(-t * 6.0, 0.0, 1.0));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The grid's corners bring the finished colour, so only interpolation is left per pixel. For the
// strip that feeds this, uColumns 2 means 8 vertices a row with j running 0,0,1,2,3,4,5,5; the
// draw therefore needs 2 * uColumns + 4 vertices for each row, and uCells.x has to equal uColumns
// for the strip to span the screen.
const char* const kSkyGridFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A finished picture (premultiplied) laid over the frame: cached interface layers.
const char* const kLayerVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A layer laid on only where it holds something: tiles in frame pixels (y down); the layer's
// texture covers the frame from uOrigin (its top-left) over uLayerSize.
const char* const kLayerTilesVertex = R"(
layout(location = 0) in vec2 aPos;
uniform vec2 uScreen;
uniform vec2 uOrigin;
uniform vec2 uLayerSize;
out vec2 vUv;
void main() {
  vec2 p = vec2(aPos.x / uScreen.x, 1.0 - aPos.y / uScreen.y);
  vUv = vec2(aPos.x - uOrigin.x, uOrigin.y + uLayerSize.y - aPos.y) / uLayerSize;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Serves both layer vertex shaders. The texel already holds colour times alpha, so the blend must
// add it at factor one and scale the frame by one minus alpha; multiplying by alpha again would
// darken soft edges. For tiles, with uOrigin (64,128) and uLayerSize (256,256), frame pixel
// (64,128) reads uv (0,1), the layer's top-left.
const char* const kLayerFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uLayer;
void main() { fragColor = texture(uLayer, vUv); }
)";

// --- interface ---------------------------------------------------------------------------

const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aSize;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aColor2;
layout(location = 6) in vec4 aShape;
layout(location = 7) in vec4 aFill;
layout(location = 8) in vec4 aClip;
layout(location = 9) in float aFeather;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
flat out vec2 vSize;
flat out vec4 vColor2;
flat out vec4 vShape;
flat out vec4 vFill;
flat out vec4 vClip;
flat out float vFeather;
void main() {
  vLocal = aLocal;
  vUv = aUv;
  vColor = aColor;
  vSize = aSize;
  vColor2 = aColor2;
  vShape = aShape;
  vFill = aFill;
  vClip = aClip;
  vFeather = aFeather;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// vShape holds the kind (1 glyph, 2 icon, else a rounded box), icon number, corner radius and
// border width; vFill holds the method, amount, origin and, for radial fills, the direction. px is
// the size of one screen pixel in local units, 1 for an unscaled quad, and keeps edges equally
// soft at each scale. A stored icon value of 0.75 decodes to ICON_SCALE, and hs then turns it into
// the quad's units. A horizontal fill of 0.25 on a quad 200 wide fades across x = 50. Colour
// leaves unmultiplied by alpha, unlike the cached layers.
const char* const kUiFragment = R"(
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
flat in vec2 vSize;
flat in vec4 vColor2;
flat in vec4 vShape;
flat in vec4 vFill;
flat in vec4 vClip;
flat in float vFeather;
out vec4 fragColor;
uniform sampler2D uAtlas;  // glyph coverage, then the icons' distances from row uIconTop
uniform vec2 uAtlasSize;
uniform float uIconTop;
uniform vec2 uScreen;
uniform vec2 uFragOrigin;  // a layer's offset in the frame: clip rects stay in frame pixels

const float PI = 3.14159265;

float sdRoundBox(vec2 p, vec2 b, float r) { vec2 q = abs(p) - b + r; return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r; }
// Icons: distances baked per icon into the atlas from row uIconTop, ICON_CELL texels a side,
// ICON_COLUMNS cells a row, each covering -ICON_EXTENT..ICON_EXTENT of the icon's square
// (y up); numbers follow the Icon enumeration. Stored as x = d / (|d| + ICON_SCALE).
vec2 iconTexel(int id, vec2 c) {
  vec2 cell = vec2(float(id % ICON_COLUMNS), float(id / ICON_COLUMNS));
  return cell * ICON_CELL + vec2(0.0, uIconTop) + 0.5 + (c / ICON_EXTENT * 0.5 + 0.5) * (ICON_CELL - 1.0);
}
float iconDistance(float stored) {
  float x = stored * 2.0 - 1.0;
  return ICON_SCALE * x / max(1.0 - abs(x), 1.0 / 255.0);
}

float coverage(float d, float px) {
  float w = max(px * vFeather, 1e-5);
  return 1.0 - smoothstep(-0.5 * w, 0.5 * w, d);
}

float fillMask(float px) {
  int method = int(vFill.x + 0.5);
  float amount = vFill.y;
  int origin = int(vFill.z + 0.5);
  if (method == 0 || amount >= 1.0) return 1.0;
  if (method == 1) {
    float x = origin == 1 ? vSize.x - vLocal.x : vLocal.x;
    return clamp((amount * vSize.x - x) / px + 0.5, 0.0, 1.0);
  }
  if (method == 2) {
    float y = origin == 3 ? vLocal.y : vSize.y - vLocal.y;
    return clamp((amount * vSize.y - y) / px + 0.5, 0.0, 1.0);
  }
  // Radial: the angle from the start edge, clockwise on screen (y runs down).
  vec2 p = vLocal - vSize * 0.5;
  vec2 start = origin == 3 ? vec2(0.0, -1.0) : origin == 0 ? vec2(-1.0, 0.0) : origin == 2 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  float a = atan(p.y, p.x) - atan(start.y, start.x);
  if (vFill.w < 0.5) a = -a;
  float t = mod(a, 2.0 * PI);
  return clamp((amount * 2.0 * PI - t) * length(p) / px + 0.5, 0.0, 1.0);
}

void main() {
  vec2 screen = vec2(gl_FragCoord.x + uFragOrigin.x, uScreen.y + uFragOrigin.y - gl_FragCoord.y);
  if (screen.x < vClip.x || screen.y < vClip.y || screen.x > vClip.z || screen.y > vClip.w) discard;
  float px = max(length(fwidth(vLocal)) * 0.70710678, 1e-5);
  int kind = int(vShape.x + 0.5);
  // One atlas read serves glyphs and icons: a software renderer runs every branch below for
  // every pixel, so a second read would cost every quad.
  float hs = max(0.5 * min(vSize.x, vSize.y), 1e-3);
  vec2 q = (vLocal - vSize * 0.5) / hs;
  q.y = -q.y;
  int id = int(vShape.y + 0.5);
  if (id < 0 || id >= ICON_COUNT) id = 0;
  vec2 c = clamp(q, -ICON_EXTENT, ICON_EXTENT);
  float stored = texture(uAtlas, (kind == 2 ? iconTexel(id, c) : vUv) / uAtlasSize).r;
  vec4 color;
  if (kind == 1) {
    color = vec4(vColor.rgb, vColor.a * stored);
  } else if (kind == 2) {
    // Past the cell the distance grows from its rim.
    float d = (iconDistance(stored) + length(q - c)) * hs;
    color = vec4(vColor.rgb, vColor.a * coverage(d, px));
  } else {
    float r = min(vShape.z, 0.5 * min(vSize.x, vSize.y));
    float d = sdRoundBox(vLocal - vSize * 0.5, vSize * 0.5, r);
    float border = vShape.w;
    vec4 fill = vColor;
    if (border > 0.0) fill = mix(vColor2, vColor, coverage(d + border, px));
    color = vec4(fill.rgb, fill.a * coverage(d, px));
  }
  color.a *= fillMask(px);
  if (color.a <= 0.002) discard;
  fragColor = color;
}
)";

}  // namespace vorn::shaders
