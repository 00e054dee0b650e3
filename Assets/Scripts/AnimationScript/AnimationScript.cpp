/*
 * Plays one selectable tween effect at a time on a UI element. PlaySelectedAnimation() kills the
 * tweens of the previous play, fetches the tween manager and switches to one Start...Effect
 * method. That method may preset a starting pose, then builds tweens through the small helpers,
 * applies the repeat setting and hands the result to track() or trackSequence(). The manager must
 * be fetched before any effect runs, because the helpers use it unchecked. Positions are read at
 * the moment of play, so the order of presets and reads matters throughout.
 */
#include "Assets/Scripts/AnimationScript/AnimationScript.h"

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "Assets/Scripts/AnimationScript/TweenTargets.h"

namespace ImagsEffects {

namespace tw = vorn::tween;
using tw::Ease;
using tw::LoopType;
using tw::RotateMode;
using Type = AnimationScript::AnimationType;
namespace tt = TweenTargets;

// The argument's value is ignored; its type alone selects this overload. Each number has to equal
// the enumerator of that name, so an effect added to the enum needs an entry here as well as a
// case in PlaySelectedAnimation().
std::span<const vorn::EnumName> enumNames(AnimationScript::AnimationType) {
  // Static, because the returned span only points at the array and must stay valid after the call.
  static const vorn::EnumName n[] = {
      {"Shine", 0},         {"Rotate", 1},        {"AntiRotate", 2},     {"ScaleUp", 3},       {"ScaleDown", 4},
      {"MoveUp", 5},        {"MoveDown", 6},      {"FadeIn", 7},         {"FadeOut", 8},       {"ColorChange", 9},
      {"Shake", 10},        {"Pulse", 11},        {"FlipX", 12},         {"FlipY", 13},        {"Jump", 14},
      {"Swing", 15},        {"Wobble", 16},       {"Blink", 17},         {"RotateAround", 18}, {"Skew", 19},
      {"BounceIn", 20},     {"Wave", 21},         {"SlideIn", 22},       {"SlideOut", 23},     {"Spin", 24},
      {"Flash", 25},        {"BounceOut", 26},    {"RubberBand", 27},    {"SwingRight", 28},   {"SwingLeft", 29},
      {"RotateIn", 30},     {"RotateOut", 31},    {"ZoomIn", 32},        {"ZoomOut", 33},      {"SlideUp", 34},
      {"SlideDown", 35},    {"ColorPulse", 36},   {"FadeToBlack", 37},   {"Ripple", 38},       {"Stretch", 39},
      {"RotateBounce", 40}, {"ElasticMove", 41},  {"FlipInX", 42},       {"FlipInY", 43},      {"FlipOutX", 44},
      {"FlipOutY", 45},     {"LightSpeedIn", 46}, {"LightSpeedOut", 47}, {"Hinge", 48},        {"FadeInLeft", 49},
      {"FadeInRight", 50},  {"FadeInUp", 51},     {"FadeInDown", 52},    {"FadeOutLeft", 53},  {"FadeOutRight", 54},
      {"FadeOutUp", 55},    {"FadeOutDown", 56},  {"Bounce", 57},        {"Tada", 58},         {"Jello", 59},
      {"HeartBeat", 60},    {"RollIn", 61},       {"RollOut", 62},       {"ZoomInDown", 63},   {"ZoomInUp", 64},
      {"ZoomOutDown", 65},  {"ZoomOutUp", 66},    {"SlideLeft", 67},     {"SlideRight", 68}};
  return n;
}

// --- moments and play ----------------------------------------------------------------------

void AnimationScript::start() {
  rectTransform = object().rectTransform();
  // With runOnEnable set as well, the first enabling has already started the effect, and this call
  // kills that play and begins it again.
  if (runOnStart) PlaySelectedAnimation();
}

// Runs on every enabling, so an element that is switched off and on replays its effect.
void AnimationScript::onEnable() {
  if (runOnEnable) PlaySelectedAnimation();
}

void AnimationScript::PlaySelectedAnimation() {
  // The first enabling comes before the start moment.
  if (!rectTransform.get()) rectTransform = object().rectTransform();
  // Tweens left over from the last play would go on writing the same scale, position or colour as
  // the new ones, so they are stopped first.
  for (tw::Tween& t : activeTweens) t.kill();
  activeTweens.clear();
  manager_ = TweenDriver::managerOf(runtime());
  // Nothing plays without a manager. This check covers every effect below, since they dereference
  // manager_ without testing it.
  if (!manager_) return;
  // Each case starts exactly one effect, which reads its own duration and strength fields.
  switch (selectedAnimation) {
    case Type::Shine:
      StartShineEffect();
      break;
    case Type::Rotate:
      StartRotateEffect();
      break;
    case Type::AntiRotate:
      StartAntiRotateEffect();
      break;
    case Type::ScaleUp:
      StartScaleUpEffect();
      break;
    case Type::ScaleDown:
      StartScaleDownEffect();
      break;
    case Type::MoveUp:
      StartMoveUpEffect();
      break;
    case Type::MoveDown:
      StartMoveDownEffect();
      break;
    case Type::FadeIn:
      StartFadeInEffect();
      break;
    case Type::FadeOut:
      StartFadeOutEffect();
      break;
    case Type::ColorChange:
      StartColorChangeEffect();
      break;
    case Type::Shake:
      StartShakeEffect();
      break;
    case Type::Pulse:
      StartPulseEffect();
      break;
    case Type::FlipX:
      StartFlipXEffect();
      break;
    case Type::FlipY:
      StartFlipYEffect();
      break;
    case Type::Jump:
      StartJumpEffect();
      break;
    case Type::Swing:
      StartSwingEffect();
      break;
    case Type::Wobble:
      StartWobbleEffect();
      break;
    case Type::Blink:
      StartBlinkEffect();
      break;
    case Type::RotateAround:
      StartRotateAroundEffect();
      break;
    case Type::Skew:
      StartSkewEffect();
      break;
    case Type::BounceIn:
      StartBounceInEffect();
      break;
    case Type::Wave:
      StartWaveEffect();
      break;
    case Type::SlideIn:
      StartSlideInEffect();
      break;
    case Type::SlideOut:
      StartSlideOutEffect();
      break;
    case Type::Spin:
      StartSpinEffect();
      break;
    case Type::Flash:
      StartFlashEffect();
      break;
    case Type::BounceOut:
      StartBounceOutEffect();
      break;
    case Type::RubberBand:
      StartRubberBandEffect();
      break;
    case Type::SwingRight:
      StartSwingRightEffect();
      break;
    case Type::SwingLeft:
      StartSwingLeftEffect();
      break;
    case Type::RotateIn:
      StartRotateInEffect();
      break;
    case Type::RotateOut:
      StartRotateOutEffect();
      break;
    case Type::ZoomIn:
      StartZoomInEffect();
      break;
    case Type::ZoomOut:
      StartZoomOutEffect();
      break;
    case Type::SlideUp:
      StartSlideUpEffect();
      break;
    case Type::SlideDown:
      StartSlideDownEffect();
      break;
    case Type::ColorPulse:
      StartColorPulseEffect();
      break;
    case Type::FadeToBlack:
      StartFadeToBlackEffect();
      break;
    case Type::Ripple:
      StartRippleEffect();
      break;
    case Type::Stretch:
      StartStretchEffect();
      break;
    case Type::RotateBounce:
      StartRotateBounceEffect();
      break;
    case Type::ElasticMove:
      StartElasticMoveEffect();
      break;
    case Type::FlipInX:
      StartFlipInXEffect();
      break;
    case Type::FlipInY:
      StartFlipInYEffect();
      break;
    case Type::FlipOutX:
      StartFlipOutXEffect();
      break;
    case Type::FlipOutY:
      StartFlipOutYEffect();
      break;
    case Type::LightSpeedIn:
      StartLightSpeedInEffect();
      break;
    case Type::LightSpeedOut:
      StartLightSpeedOutEffect();
      break;
    case Type::Hinge:
      StartHingeEffect();
      break;
    case Type::FadeInLeft:
      StartFadeInLeftEffect();
      break;
    case Type::FadeInRight:
      StartFadeInRightEffect();
      break;
    case Type::FadeInUp:
      StartFadeInUpEffect();
      break;
    case Type::FadeInDown:
      StartFadeInDownEffect();
      break;
    case Type::FadeOutLeft:
      StartFadeOutLeftEffect();
      break;
    case Type::FadeOutRight:
      StartFadeOutRightEffect();
      break;
    case Type::FadeOutUp:
      StartFadeOutUpEffect();
      break;
    case Type::FadeOutDown:
      StartFadeOutDownEffect();
      break;
    case Type::Bounce:
      StartBounceEffect();
      break;
    case Type::Tada:
      StartTadaEffect();
      break;
    case Type::Jello:
      StartJelloEffect();
      break;
    case Type::HeartBeat:
      StartHeartBeatEffect();
      break;
    case Type::RollIn:
      StartRollInEffect();
      break;
    case Type::RollOut:
      StartRollOutEffect();
      break;
    case Type::ZoomInDown:
      StartZoomInDownEffect();
      break;
    case Type::ZoomInUp:
      StartZoomInUpEffect();
      break;
    case Type::ZoomOutDown:
      StartZoomOutDownEffect();
      break;
    case Type::ZoomOutUp:
      StartZoomOutUpEffect();
      break;
    case Type::SlideLeft:
      StartSlideLeftEffect();
      break;
    case Type::SlideRight:
      StartSlideRightEffect();
      break;
    default:
      break;  // not an effect: nothing plays
  }
}

// --- shared shapes -------------------------------------------------------------------------

vorn::Image* AnimationScript::image() const { return object().getComponent<vorn::Image>(); }

// The cast drops any fraction, so a width of 1080.5 becomes 1080. The slide effects use the number
// directly as an anchored offset.
int AnimationScript::screenWidth() const { return static_cast<int>(runtime().input().windowSize.x); }

// The last step of every effect. Tween is a handle passed by value, so settings made on this copy
// act on the tween the caller built.
void AnimationScript::track(tw::Tween t) {
  // Unscaled, so that panels opened while the game is paused still animate in.
  t.setUpdateType(tw::UpdateType::Unscaled);
  // Being in this list is what lets the next play kill the tween; one that is not tracked would
  // run on beside its successor.
  activeTweens.push_back(t);
}

// Sequences must come through here rather than track(), because they get an extra check that their
// element still exists.
void AnimationScript::trackSequence(tw::Sequence s) {
  // A looping sequence whose element is gone would otherwise spin on forever doing nothing.
  vorn::Ref<vorn::SceneObject> element(&object());
  // Captures a Ref to the element and the sequence handle but not `this`, so the check does not
  // touch the component, which may be gone along with its element. The lambda is mutable because
  // kill() is called on its own copy of the handle.
  s.onStep([element, s]() mutable {
    if (!element.get()) s.kill();
  });
  track(s);
}

// A count of -1 repeats without end. When shouldRepeat is off nothing is changed, so a loop count
// that the effect set earlier stays in force.
void AnimationScript::finishLoops(tw::Tween t, LoopType type) {
  if (shouldRepeat) t.setLoops(-1, type);
}

// For effects that give no loop type of their own at this point; only the count is passed on.
void AnimationScript::finishLoopsCountOnly(tw::Tween t) {
  if (shouldRepeat) t.setLoops(-1);
}

// Sets all three axes to the same value, z included. The value is an absolute scale and not a
// factor on the current one.
tw::Tween AnimationScript::uniformScale(float s, float duration, Ease ease) {
  return manager_->to(tt::localScale(rect()), glm::vec3(s), duration).setEase(ease);
}

tw::Tween AnimationScript::scaleTo(const glm::vec3& s, float duration, Ease ease) {
  return manager_->to(tt::localScale(rect()), s, duration).setEase(ease);
}

// Axis 0 is x and 1 is y. The other axes are not animated, so an effect that needs them at a known
// value presets them first.
tw::Tween AnimationScript::scaleAxis(int axis, float v, float duration, Ease ease) {
  return manager_->to(tt::localScaleAxis(rect(), axis), v, duration).setEase(ease);
}

// Angles are in degrees and describe the world orientation. A turn of 360 ends in the same
// orientation as 0, so effects such as Spin and RotateAround pass FullAngle instead of Shortest.
tw::Tween AnimationScript::rotateTo(const glm::vec3& e, float duration, RotateMode mode) {
  return manager_->rotate(tt::worldRotation(rect()), e, duration, mode);
}

// `v` is the final anchored coordinate, not a distance; callers that move by a distance add it to
// anchoredAtPlay() themselves.
tw::Tween AnimationScript::anchoredTo(int axis, float v, float duration, Ease ease) {
  return manager_->to(tt::anchoredAxis(rect(), axis), v, duration).setEase(ease);
}

// Sets no ease, so callers that want a particular curve chain setEase() onto the result.
tw::Tween AnimationScript::fadeTo(float a, float duration) {
  // With no image the tween has no target and is dropped at its first update.
  return manager_->to(tt::alpha(image()), a, duration);
}

tw::Tween AnimationScript::colorTo(const vorn::Color& c, float duration, Ease ease) {
  return manager_->to(tt::color(image()), c, duration).setEase(ease);
}

// Returns the coordinate at the time of the call, so a preset made just before is included.
// Without a rect it gives 0.
float AnimationScript::anchoredAtPlay(int axis) const {
  const vorn::RectTransform* r = rect();
  return r ? r->anchoredPosition[axis] : 0.f;
}

// Changes one axis and keeps the other. The position goes through the setter instead of being
// assigned, since the setter also marks the rect as changed.
void AnimationScript::presetAnchored(int axis, float v) {
  if (auto* r = rect()) {
    glm::vec2 p = r->anchoredPosition;
    p[axis] = v;
    r->setAnchoredPosition(p);
  }
}

// Written at once, without a tween, so that the fade that follows begins from this value.
void AnimationScript::presetAlpha(float a) {
  if (auto* i = image()) i->color.a = a;
}

void AnimationScript::presetOrientation(const glm::vec3& euler) {
  if (auto* r = rect()) r->setEulerAngles(euler);
}

void AnimationScript::presetScale(const glm::vec3& s) {
  if (auto* r = rect()) r->setLocalScale(s);
}

// Scales to `peak` in the first half of `d` and back in the second, so a duration of 1 gives two
// steps of 0.5. It ends at scale 1 whatever the scale was before. The two flags only affect how
// the loop settings are applied.
void AnimationScript::shrinkAndGrow(float peak, float d, Ease toPeak, Ease back, bool singlePlayWithoutRepeat,
                                    bool countOnly) {
  tw::Sequence s = manager_->sequence();
  s.append(uniformScale(peak, d * 0.5f, toPeak)).append(uniformScale(1.f, d * 0.5f, back));
  // Sets an explicit count of 0 for a single play; callers that pass false leave the sequence's
  // own default.
  if (singlePlayWithoutRepeat && !shouldRepeat) s.setLoops(0);
  if (countOnly)
    finishLoopsCountOnly(s);
  else
    finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// Starts transparent and displaced, then fades in while moving home. The sign of `presetMove`
// gives the side it comes from: negative is left or below, positive is right or above.
void AnimationScript::fadeInFrom(int axis, float presetMove, float d) {
  presetAlpha(0.f);
  presetAnchored(axis, anchoredAtPlay(axis) + presetMove);
  // Taking the displacement off again gives the resting place. With x at 100 and a move of -50,
  // the preset puts it at 50, and 50 - (-50) is 100.
  const float home = anchoredAtPlay(axis) - presetMove;  // read after the preset
  tw::Sequence s = manager_->sequence();
  // join() sets the move beside the fade, and both last `d`, so the element arrives as it becomes
  // opaque.
  s.append(fadeTo(1.f, d)).join(anchoredTo(axis, home, d, Ease::OutQuad));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// Needs no preset: it leaves from wherever the element stands. After a single play the element
// stays transparent and displaced, and a later play measures from that new place.
void AnimationScript::fadeOutBy(int axis, float move, float d) {
  tw::Sequence s = manager_->sequence();
  s.append(fadeTo(0.f, d)).join(anchoredTo(axis, anchoredAtPlay(axis) + move, d, Ease::InQuad));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// Grows from a tenth of full size while moving vertically back to its place. A positive move
// starts above, a negative one below.
void AnimationScript::zoomInFrom(float presetMove, float d) {
  presetScale(glm::vec3(0.1f));
  presetAnchored(1, anchoredAtPlay(1) + presetMove);
  // Read after the preset, as in fadeInFrom(): from y 0 with a move of 200 the element is put at
  // 200, and 200 - 200 leads back to 0.
  const float home = anchoredAtPlay(1) - presetMove;
  tw::Sequence s = manager_->sequence();
  s.append(uniformScale(1.f, d, Ease::OutQuad)).join(anchoredTo(1, home, d, Ease::OutQuad));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// The reverse of zoomInFrom(), but it stops at a tenth of full size, so the element is still
// there, small, when it ends.
void AnimationScript::zoomOutBy(float move, float d) {
  tw::Sequence s = manager_->sequence();
  s.append(uniformScale(0.1f, d, Ease::InQuad)).join(anchoredTo(1, anchoredAtPlay(1) + move, d, Ease::InQuad));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// Moves the element aside and lets it slide home along x, without touching alpha or scale.
void AnimationScript::slideBack(float presetMove, float d) {
  presetAnchored(0, anchoredAtPlay(0) + presetMove);
  // anchoredAtPlay(0) now includes the preset, so subtracting the move gives the first position:
  // from x 0 with a move of 300, it starts at 300 and the target is 0.
  tw::Tween t = anchoredTo(0, anchoredAtPlay(0) - presetMove, d, Ease::OutQuad);
  finishLoops(t, LoopType::Restart);
  track(t);
}

// The common ending for effects made of one tween. `repeatType` matters only when shouldRepeat is
// on: Yoyo runs back and forth, Restart jumps to the beginning.
void AnimationScript::single(tw::Tween t, LoopType repeatType) {
  finishLoops(t, repeatType);
  track(t);
}

// --- effects 0 to 34 -----------------------------------------------------------------------

void AnimationScript::StartShineEffect() {
  // Works purely through scale: the element swells to shineStrength and returns, and its colour is
  // left alone.
  shrinkAndGrow(shineStrength, shineDuration, Ease::OutQuad, Ease::InQuad, true, true);
}

// One full turn about z. It targets transform() and not the rect, so it does not rely on the
// element having a RectTransform.
void AnimationScript::StartRotateEffect() {
  tw::Tween t =
      manager_->rotate(tt::worldRotation(&transform()), {0.f, 0.f, 360.f}, rotateDuration, RotateMode::FullAngle);
  finishLoopsCountOnly(t);
  track(t);
}

// The same turn with the sign reversed, which makes it clockwise.
void AnimationScript::StartAntiRotateEffect() {
  tw::Tween t =
      manager_->rotate(tt::worldRotation(&transform()), {0.f, 0.f, -360.f}, antiRotateDuration, RotateMode::FullAngle);
  finishLoopsCountOnly(t);
  track(t);
}

// After a single play the element stays at scaleUpStrength; only a repeating play brings it back,
// through Yoyo.
void AnimationScript::StartScaleUpEffect() {
  single(uniformScale(scaleUpStrength, scaleUpDuration, Ease::OutBounce), LoopType::Yoyo);
}

// InOutBack overshoots at both ends, so the scale briefly goes beyond the start and the target
// values.
void AnimationScript::StartScaleDownEffect() {
  single(uniformScale(scaleDownStrength, scaleDownDuration, Ease::InOutBack), LoopType::Yoyo);
}

void AnimationScript::StartMoveUpEffect() {
  // World height, unlike the slide effects, which work on the anchored position. With y at 100 and
  // a distance of 50, the target is 150. Without a rect the value is a mere placeholder.
  const float y = rect() ? rect()->position().y : 0.f;
  single(manager_->to(tt::worldPositionAxis(rect(), 1), y + moveUpDistance, moveUpDuration).setEase(Ease::OutBounce),
         LoopType::Yoyo);
}

void AnimationScript::StartMoveDownEffect() {
  const float y = rect() ? rect()->position().y : 0.f;
  single(
      manager_->to(tt::worldPositionAxis(rect(), 1), y - moveDownDistance, moveDownDuration).setEase(Ease::OutBounce),
      LoopType::Yoyo);
}

// There is no preset, so the fade begins at the image's present alpha, and an image that is
// already opaque shows no change.
void AnimationScript::StartFadeInEffect() {
  single(fadeTo(1.f, fadeInDuration).setEase(Ease::InOutQuad), LoopType::Yoyo);
}

// Only the alpha goes to 0; the object itself stays active.
void AnimationScript::StartFadeOutEffect() {
  single(fadeTo(0.f, fadeOutDuration).setEase(Ease::InOutQuad), LoopType::Yoyo);
}

void AnimationScript::StartColorChangeEffect() {
  single(colorTo(colorChangeColor, colorChangeDuration, Ease::InOutQuad), LoopType::Yoyo);
}

// Acts on the local position with the same strength on all three axes.
void AnimationScript::StartShakeEffect() {
  single(manager_->shakePosition(tt::localPosition(rect()), shakeDuration, glm::vec3(shakeStrength), shakeVibrato,
                                 shakeRandomness, true),
         LoopType::Yoyo);
}

// Built from two Yoyo legs of half the duration: up to pulseScale, then back to the scale it
// started from.
void AnimationScript::StartPulseEffect() {
  tw::Tween t = uniformScale(pulseScale, pulseDuration * 0.5f, Ease::OutQuad);
  t.setLoops(2, LoopType::Yoyo);
  // Under shouldRepeat this replaces the count of 2, so the legs go on alternating.
  finishLoopsCountOnly(t);
  track(t);
}

// A half turn about the y axis, which mirrors the element left to right.
void AnimationScript::StartFlipXEffect() {
  single(rotateTo({0.f, 180.f, 0.f}, flipXDuration, RotateMode::Shortest).setEase(Ease::OutQuad), LoopType::Yoyo);
}

// A half turn about the x axis, which mirrors it top to bottom.
void AnimationScript::StartFlipYEffect() {
  single(rotateTo({180.f, 0.f, 0.f}, flipYDuration, RotateMode::Shortest).setEase(Ease::OutQuad), LoopType::Yoyo);
}

// The landing point is the current world position, so the element hops on the spot, jumpNumJumps
// times within jumpDuration.
void AnimationScript::StartJumpEffect() {
  const glm::vec3 here = rect() ? rect()->position() : glm::vec3(0.f);
  single(manager_->jump(tt::worldPosition(rect()), here, jumpPower, jumpNumJumps, jumpDuration).setEase(Ease::OutQuad),
         LoopType::Yoyo);
}

// A single play is only the outward lean, in half of swingDuration. The return comes from Yoyo
// when the effect repeats.
void AnimationScript::StartSwingEffect() {
  single(rotateTo({0.f, 0.f, swingStrength}, swingDuration * 0.5f, RotateMode::Shortest).setEase(Ease::InOutSine),
         LoopType::Yoyo);
}

// Four equal quarters that die away. A strength of 10 goes to 10, -10, 5 and finally 0, so the
// element ends upright whatever its angle was before.
void AnimationScript::StartWobbleEffect() {
  const float q = wobbleDuration * 0.25f;
  tw::Sequence s = manager_->sequence();
  for (float z : {wobbleStrength, -wobbleStrength, wobbleStrength * 0.5f, 0.f})
    s.append(rotateTo({0.f, 0.f, z}, q, RotateMode::Shortest).setEase(Ease::InOutSine));
  finishLoopsCountOnly(s);
  trackSequence(s);
}

// Out and in again, half the duration each. The sequence ends opaque, so playing it backwards
// under Yoyo joins on without a jump.
void AnimationScript::StartBlinkEffect() {
  tw::Sequence s = manager_->sequence();
  s.append(fadeTo(0.f, blinkDuration * 0.5f)).append(fadeTo(1.f, blinkDuration * 0.5f));
  finishLoops(s, LoopType::Yoyo);
  trackSequence(s);
}

// Incremental makes each repeat continue from where the last one ended, so the turning goes on in
// one direction.
void AnimationScript::StartRotateAroundEffect() {
  single(rotateTo({0.f, 0.f, 360.f}, rotateAroundDuration, RotateMode::FullAngle), LoopType::Incremental);
}

// Tilts about the local z axis and back in two half-length legs; the shape is not sheared. The
// angle is relative to the current rotation.
void AnimationScript::StartSkewEffect() {
  tw::Tween t = manager_->rotateBy(tt::localRotation(rect()), {0.f, 0.f, skewStrength}, skewDuration * 0.5f)
                    .setEase(Ease::InOutSine);
  t.setLoops(2, LoopType::Yoyo);
  single(t, LoopType::Yoyo);
}

// The scale is set to zero first so that the element grows from nothing, and OutBounce makes it
// rebound before it settles at 1.
void AnimationScript::StartBounceInEffect() {
  presetScale(glm::vec3(0.f));
  single(scaleTo(glm::vec3(1.f), bounceInDuration, Ease::OutBounce), LoopType::Restart);
}

// Four Yoyo legs of a quarter each: out, back, out, back. A waveDuration of 2 gives legs of 0.5,
// and the even count brings the element back to its starting angle.
void AnimationScript::StartWaveEffect() {
  tw::Tween t = rotateTo({0.f, 0.f, waveStrength}, waveDuration * 0.25f, RotateMode::Shortest).setEase(Ease::InOutSine);
  t.setLoops(4, LoopType::Yoyo);
  single(t, LoopType::Yoyo);
}

// Starts one screen width to the left and always ends at anchored x 0, not at the place the
// element held before. On a width of 1080 it travels from -1080 to 0.
void AnimationScript::StartSlideInEffect() {
  presetAnchored(0, -static_cast<float>(screenWidth()));
  single(anchoredTo(0, 0.f, slideInDuration, Ease::OutQuad), LoopType::Yoyo);
}

// Leaves to the right, to an anchored x of one screen width, from wherever it is now.
void AnimationScript::StartSlideOutEffect() {
  single(anchoredTo(0, static_cast<float>(screenWidth()), slideOutDuration, Ease::InQuad), LoopType::Yoyo);
}

// Linear easing keeps the speed constant, so repeated turns run on without slowing at each joint.
void AnimationScript::StartSpinEffect() {
  tw::Tween t = rotateTo({0.f, 0.f, 360.f}, spinDuration, RotateMode::FullAngle).setEase(Ease::Linear);
  finishLoopsCountOnly(t);
  track(t);
}

// Each fade takes a quarter of flashDuration, so one pass lasts half of it: 0.5 for a duration of
// 1.
void AnimationScript::StartFlashEffect() {
  tw::Sequence s = manager_->sequence();
  s.append(fadeTo(0.f, flashDuration * 0.25f)).append(fadeTo(1.f, flashDuration * 0.25f));
  finishLoops(s, LoopType::Yoyo);
  trackSequence(s);
}

// Shrinks to zero and stays there after a single play.
void AnimationScript::StartBounceOutEffect() {
  single(scaleTo(glm::vec3(0.f), bounceOutDuration, Ease::InBounce), LoopType::Restart);
}

// Wide and flat for a quarter of the time, narrow and tall for the next quarter, then back to 1
// over the remaining half. The end scale is 1 on all axes, whatever it was at the start.
void AnimationScript::StartRubberBandEffect() {
  const float d = rubberBandDuration;
  tw::Sequence s = manager_->sequence();
  s.append(scaleTo({1.25f, 0.75f, 1.f}, d * 0.25f, Ease::OutQuad))
      .append(scaleTo({0.75f, 1.25f, 1.f}, d * 0.25f, Ease::OutQuad))
      .append(scaleTo(glm::vec3(1.f), d * 0.5f, Ease::OutQuad));
  finishLoops(s, LoopType::Yoyo);
  trackSequence(s);
}

void AnimationScript::StartSwingRightEffect() {
  // Clockwise: negative about z, the top of the element leans to the right.
  single(
      rotateTo({0.f, 0.f, -kSideSwingAngle}, swingRightDuration * 0.5f, RotateMode::Shortest).setEase(Ease::InOutSine),
      LoopType::Yoyo);
}

// The mirror image of the right swing, with a positive angle about z. It too covers only the
// outward lean in half the duration.
void AnimationScript::StartSwingLeftEffect() {
  single(rotateTo({0.f, 0.f, kSideSwingAngle}, swingLeftDuration * 0.5f, RotateMode::Shortest).setEase(Ease::InOutSine),
         LoopType::Yoyo);
}

void AnimationScript::StartRotateInEffect() {
  presetOrientation({0.f, 0.f, -360.f});
  single(rotateTo({0.f, 0.f, 0.f}, rotateInDuration, RotateMode::Shortest).setEase(Ease::OutQuad), LoopType::Restart);
}

void AnimationScript::StartRotateOutEffect() {
  single(rotateTo({0.f, 0.f, 360.f}, rotateOutDuration, RotateMode::Shortest).setEase(Ease::InQuad), LoopType::Restart);
}

// Scales from the current size to zoomInScale with no preset, so the visible change depends on the
// scale at play.
void AnimationScript::StartZoomInEffect() {
  single(uniformScale(zoomInScale, zoomInDuration, Ease::OutQuad), LoopType::Yoyo);
}

void AnimationScript::StartZoomOutEffect() {
  single(uniformScale(zoomOutScale, zoomOutDuration, Ease::OutQuad), LoopType::Yoyo);
}

// The target is measured from the position at play. After a single play the element stays there,
// so with a distance of 100 a first play from y 0 ends at 100 and a second one at 200.
void AnimationScript::StartSlideUpEffect() {
  single(anchoredTo(1, anchoredAtPlay(1) + slideUpDistance, slideUpDuration, Ease::OutQuad), LoopType::Yoyo);
}

// --- effects 35 to 68 ----------------------------------------------------------------------

void AnimationScript::StartSlideDownEffect() {
  // Anchored y grows upwards, hence the minus sign. Repeated single plays add up as they do for
  // the upward slide.
  single(anchoredTo(1, anchoredAtPlay(1) - slideDownDistance, slideDownDuration, Ease::OutQuad), LoopType::Yoyo);
}

// Two half-length legs, to colorPulseColor and back to the colour the image had at play.
void AnimationScript::StartColorPulseEffect() {
  tw::Tween t = colorTo(colorPulseColor, colorPulseDuration * 0.5f, Ease::OutQuad);
  t.setLoops(2, LoopType::Yoyo);
  single(t, LoopType::Yoyo);
}

// Animates alpha alone and leaves the colour as it is, so the image becomes transparent. It
// differs from the FadeOut effect only in the duration field it uses.
void AnimationScript::StartFadeToBlackEffect() {
  single(fadeTo(0.f, fadeToBlackDuration).setEase(Ease::InOutQuad), LoopType::Yoyo);
}

// The same pulse as the Shine effect, driven by its own duration and strength.
void AnimationScript::StartRippleEffect() {
  shrinkAndGrow(rippleStrength, rippleDuration, Ease::OutQuad, Ease::InQuad, true, true);
}

// Only x takes stretchScale; y and z are brought to 1, even if the element had another scale
// before.
void AnimationScript::StartStretchEffect() {
  single(scaleTo({stretchScale, 1.f, 1.f}, stretchDuration, Ease::OutQuad), LoopType::Yoyo);
}

// A full turn that ends in the orientation it began with, rebounding there because of OutBounce.
void AnimationScript::StartRotateBounceEffect() {
  single(rotateTo({0.f, 0.f, 360.f}, rotateBounceDuration, RotateMode::FullAngle).setEase(Ease::OutBounce),
         LoopType::Restart);
}

// OutElastic swings past the target and settles on it, so the element briefly goes further than
// elasticMoveStrength.
void AnimationScript::StartElasticMoveEffect() {
  single(anchoredTo(0, anchoredAtPlay(0) + elasticMoveStrength, elasticMoveDuration, Ease::OutElastic), LoopType::Yoyo);
}

// The flip is made with scale, not rotation: the width opens from 0 to 1, and OutBack carries it
// slightly past 1 first.
void AnimationScript::StartFlipInXEffect() {
  // y and z are preset to 1 because the tween below drives x only.
  presetScale({0.f, 1.f, 1.f});
  single(scaleAxis(0, 1.f, flipInXDuration, Ease::OutBack), LoopType::Yoyo);
}

// As the x version, but the height opens while the width is held at 1.
void AnimationScript::StartFlipInYEffect() {
  presetScale({1.f, 0.f, 1.f});
  single(scaleAxis(1, 1.f, flipInYDuration, Ease::OutBack), LoopType::Yoyo);
}

// Closes the width to 0 and leaves the height alone. InBack first pulls the other way, so the
// element widens a little before it closes.
void AnimationScript::StartFlipOutXEffect() {
  single(scaleAxis(0, 0.f, flipOutXDuration, Ease::InBack), LoopType::Yoyo);
}

void AnimationScript::StartFlipOutYEffect() {
  single(scaleAxis(1, 0.f, flipOutYDuration, Ease::InBack), LoopType::Yoyo);
}

// Enters from one screen width to the right and ends at anchored x 0, opening from zero width on
// the way. Both tweens last `d`, so it reaches its place and its full width together.
void AnimationScript::StartLightSpeedInEffect() {
  const float d = lightSpeedInDuration;
  presetAnchored(0, static_cast<float>(screenWidth()));
  presetScale({0.f, 1.f, 1.f});
  tw::Sequence s = manager_->sequence();
  s.append(anchoredTo(0, 0.f, d, Ease::Linear)).join(scaleAxis(0, 1.f, d, Ease::OutQuad));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// Leaves through the left side while its width closes to 0. Nothing is put back after a single
// play.
void AnimationScript::StartLightSpeedOutEffect() {
  const float d = lightSpeedOutDuration;
  tw::Sequence s = manager_->sequence();
  s.append(scaleAxis(0, 0.f, d, Ease::InQuad)).join(anchoredTo(0, -static_cast<float>(screenWidth()), d, Ease::Linear));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

void AnimationScript::StartHingeEffect() {
  if (auto* r = rect()) {
    // Moves the pivot to the upper left corner so that the element swings down from there and not
    // about its middle. The pivot keeps this value after the effect.
    r->pivot = {0.f, 1.f};
    r->setAnchoredPosition(r->anchoredPosition);  // marks the rect changed for its new pivot
  }
  // Starts the swing from upright, whatever angle an earlier play left behind.
  presetOrientation({0.f, 0.f, 0.f});
  // A quarter turn clockwise; with InBack it first lifts slightly the other way.
  single(rotateTo({0.f, 0.f, -90.f}, hingeDuration, RotateMode::FullAngle).setEase(Ease::InBack), LoopType::Restart);
}

// Starts to the left of its place and moves right into it; the sign is applied here, so the
// distance field is meant to be positive.
void AnimationScript::StartFadeInLeftEffect() { fadeInFrom(0, -fadeInLeftDistance, fadeInLeftDuration); }
void AnimationScript::StartFadeInRightEffect() { fadeInFrom(0, fadeInRightDistance, fadeInRightDuration); }
// Starts below and rises into place: Up names the direction of travel, not the side it comes from.
void AnimationScript::StartFadeInUpEffect() { fadeInFrom(1, -fadeInUpDistance, fadeInUpDuration); }
// Starts above and sinks into place.
void AnimationScript::StartFadeInDownEffect() { fadeInFrom(1, fadeInDownDistance, fadeInDownDuration); }
// For the fade-outs the sign is the direction of departure: negative x goes left.
void AnimationScript::StartFadeOutLeftEffect() { fadeOutBy(0, -fadeOutLeftDistance, fadeOutLeftDuration); }
void AnimationScript::StartFadeOutRightEffect() { fadeOutBy(0, fadeOutRightDistance, fadeOutRightDuration); }
void AnimationScript::StartFadeOutUpEffect() { fadeOutBy(1, fadeOutUpDistance, fadeOutUpDuration); }
// Negative y goes down, the opposite of the upward version above.
void AnimationScript::StartFadeOutDownEffect() { fadeOutBy(1, -fadeOutDownDistance, fadeOutDownDuration); }

// Two hops on the spot with a fixed height of 30; only the duration can be tuned. Restart suits it
// because each pass ends where it began.
void AnimationScript::StartBounceEffect() {
  const glm::vec3 here = rect() ? rect()->position() : glm::vec3(0.f);
  single(manager_->jump(tt::worldPosition(rect()), here, 30.f, 2, bounceDuration).setEase(Ease::OutQuad),
         LoopType::Restart);
}

// Two scale steps of a fifth of the duration each, up and back to 1, with a rotation shake joined
// to the second step. The shake lasts the full `d`, so for a duration of 1 the steps take 0.2 each
// while the shake goes on for 1.
void AnimationScript::StartTadaEffect() {
  const float d = tadaDuration;
  tw::Sequence s = manager_->sequence();
  s.append(uniformScale(tadaScaleStrength, d / 5.f, Ease::OutQuad))
      .append(uniformScale(1.f, d / 5.f, Ease::InQuad))
      .join(manager_->shakeRotation(tt::localRotation(rect()), d, glm::vec3(tadaRotationStrength), 10, 90.f, true));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// The punch widens x while it flattens y by the same 0.2, then reverses and settles back at the
// starting scale; z is untouched.
void AnimationScript::StartJelloEffect() {
  single(manager_->punch(tt::localScale(rect()), {0.2f, -0.2f, 0.f}, jelloDuration, 10, 1.f), LoopType::Restart);
}

// Uses the easing curves the other way round from Shine, so it speeds up towards the peak and
// slows on the way back. Repeats name Restart explicitly.
void AnimationScript::StartHeartBeatEffect() {
  shrinkAndGrow(heartBeatScaleStrength, heartBeatDuration, Ease::InQuad, Ease::OutQuad, false, false);
}

// Presets an invisible, tilted element one screen width to the left, then turns it upright, slides
// it to anchored x 0 and fades it in, all over the same time.
void AnimationScript::StartRollInEffect() {
  const float d = rollInDuration;
  presetAlpha(0.f);
  presetAnchored(0, -static_cast<float>(screenWidth()));
  presetOrientation({0.f, 0.f, -120.f});
  tw::Sequence s = manager_->sequence();
  s.append(rotateTo({0.f, 0.f, 0.f}, d, RotateMode::Shortest).setEase(Ease::OutQuad))
      .join(anchoredTo(0, 0.f, d, Ease::OutQuad))
      .join(fadeTo(1.f, d));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// Turns, slides out to the right and fades together from the current pose. After a single play the
// element stays off to the side and transparent.
void AnimationScript::StartRollOutEffect() {
  const float d = rollOutDuration;
  tw::Sequence s = manager_->sequence();
  s.append(rotateTo({0.f, 0.f, 120.f}, d, RotateMode::Shortest).setEase(Ease::InQuad))
      .join(anchoredTo(0, static_cast<float>(screenWidth()), d, Ease::InQuad))
      .join(fadeTo(0.f, d));
  finishLoops(s, LoopType::Restart);
  trackSequence(s);
}

// The positive move starts the element above, so it comes down while growing.
void AnimationScript::StartZoomInDownEffect() { zoomInFrom(zoomInDownDistance, zoomInDownDuration); }
// Starts below and rises while growing.
void AnimationScript::StartZoomInUpEffect() { zoomInFrom(-zoomInUpDistance, zoomInUpDuration); }
// For the zoom-outs the sign is the direction of travel, so the negative value sends the element
// down as it shrinks.
void AnimationScript::StartZoomOutDownEffect() { zoomOutBy(-zoomOutDownDistance, zoomOutDownDuration); }
void AnimationScript::StartZoomOutUpEffect() { zoomOutBy(zoomOutUpDistance, zoomOutUpDuration); }
// Starts to the right of its place and slides left into it; it does not end further left than it
// began.
void AnimationScript::StartSlideLeftEffect() { slideBack(slideLeftDistance, slideLeftDuration); }
// Starts to the left and slides right into place.
void AnimationScript::StartSlideRightEffect() { slideBack(-slideRightDistance, slideRightDuration); }

// --- registration --------------------------------------------------------------------------

void AnimationScript::describe(vorn::TypeBuilder<AnimationScript>& t) {
  // The strings are the names under which values are looked up, so they must stay the same when a
  // member is renamed. A new tuning member needs a line here to be reachable by name.
  t.field("runOnStart", &AnimationScript::runOnStart);
  t.field("runOnEnable", &AnimationScript::runOnEnable);
  t.field("shouldRepeat", &AnimationScript::shouldRepeat);
  t.ownField("rectTransform", &AnimationScript::rectTransform);  // always the element's own
  t.field("selectedAnimation", &AnimationScript::selectedAnimation);
  // Registered with ownField like the rect, because both are filled in by the component itself
  // while it runs; the tween list is rebuilt at each play.
  t.ownField("activeTweens", &AnimationScript::activeTweens);
  // From here on each effect registers its own durations, distances and strengths. Most effects
  // share no values, so tuning one leaves the others as they are.
  t.field("shineDuration", &AnimationScript::shineDuration);
  t.field("shineStrength", &AnimationScript::shineStrength);
  t.field("rotateDuration", &AnimationScript::rotateDuration);
  t.field("antiRotateDuration", &AnimationScript::antiRotateDuration);
  t.field("scaleUpDuration", &AnimationScript::scaleUpDuration);
  t.field("scaleUpStrength", &AnimationScript::scaleUpStrength);
  t.field("scaleDownDuration", &AnimationScript::scaleDownDuration);
  t.field("scaleDownStrength", &AnimationScript::scaleDownStrength);
  t.field("moveUpDuration", &AnimationScript::moveUpDuration);
  t.field("moveUpDistance", &AnimationScript::moveUpDistance);
  t.field("moveDownDuration", &AnimationScript::moveDownDuration);
  t.field("moveDownDistance", &AnimationScript::moveDownDistance);
  t.field("fadeInDuration", &AnimationScript::fadeInDuration);
  t.field("fadeOutDuration", &AnimationScript::fadeOutDuration);
  t.field("colorChangeDuration", &AnimationScript::colorChangeDuration);
  t.field("colorChangeColor", &AnimationScript::colorChangeColor);
  t.field("shakeDuration", &AnimationScript::shakeDuration);
  t.field("shakeStrength", &AnimationScript::shakeStrength);
  t.field("shakeVibrato", &AnimationScript::shakeVibrato);
  t.field("shakeRandomness", &AnimationScript::shakeRandomness);
  t.field("pulseDuration", &AnimationScript::pulseDuration);
  t.field("pulseScale", &AnimationScript::pulseScale);
  t.field("flipXDuration", &AnimationScript::flipXDuration);
  t.field("flipYDuration", &AnimationScript::flipYDuration);
  t.field("jumpDuration", &AnimationScript::jumpDuration);
  t.field("jumpPower", &AnimationScript::jumpPower);
  t.field("jumpNumJumps", &AnimationScript::jumpNumJumps);
  t.field("swingDuration", &AnimationScript::swingDuration);
  t.field("swingStrength", &AnimationScript::swingStrength);
  t.field("wobbleDuration", &AnimationScript::wobbleDuration);
  t.field("wobbleStrength", &AnimationScript::wobbleStrength);
  t.field("blinkDuration", &AnimationScript::blinkDuration);
  t.field("rotateAroundDuration", &AnimationScript::rotateAroundDuration);
  t.field("skewDuration", &AnimationScript::skewDuration);
  t.field("skewStrength", &AnimationScript::skewStrength);
  t.field("bounceInDuration", &AnimationScript::bounceInDuration);
  t.field("waveDuration", &AnimationScript::waveDuration);
  t.field("waveStrength", &AnimationScript::waveStrength);
  t.field("slideInDuration", &AnimationScript::slideInDuration);
  t.field("slideOutDuration", &AnimationScript::slideOutDuration);
  t.field("spinDuration", &AnimationScript::spinDuration);
  t.field("flashDuration", &AnimationScript::flashDuration);
  t.field("bounceOutDuration", &AnimationScript::bounceOutDuration);
  t.field("rubberBandDuration", &AnimationScript::rubberBandDuration);
  t.field("swingRightDuration", &AnimationScript::swingRightDuration);
  t.field("swingLeftDuration", &AnimationScript::swingLeftDuration);
  t.field("rotateInDuration", &AnimationScript::rotateInDuration);
  t.field("rotateOutDuration", &AnimationScript::rotateOutDuration);
  t.field("zoomInDuration", &AnimationScript::zoomInDuration);
  t.field("zoomInScale", &AnimationScript::zoomInScale);
  t.field("zoomOutDuration", &AnimationScript::zoomOutDuration);
  t.field("zoomOutScale", &AnimationScript::zoomOutScale);
  t.field("slideUpDuration", &AnimationScript::slideUpDuration);
  t.field("slideUpDistance", &AnimationScript::slideUpDistance);
  t.field("slideDownDuration", &AnimationScript::slideDownDuration);
  t.field("slideDownDistance", &AnimationScript::slideDownDistance);
  t.field("colorPulseDuration", &AnimationScript::colorPulseDuration);
  t.field("colorPulseColor", &AnimationScript::colorPulseColor);
  t.field("fadeToBlackDuration", &AnimationScript::fadeToBlackDuration);
  t.field("rippleDuration", &AnimationScript::rippleDuration);
  t.field("rippleStrength", &AnimationScript::rippleStrength);
  t.field("stretchDuration", &AnimationScript::stretchDuration);
  t.field("stretchScale", &AnimationScript::stretchScale);
  t.field("rotateBounceDuration", &AnimationScript::rotateBounceDuration);
  t.field("elasticMoveDuration", &AnimationScript::elasticMoveDuration);
  t.field("elasticMoveStrength", &AnimationScript::elasticMoveStrength);
  t.field("flipInXDuration", &AnimationScript::flipInXDuration);
  t.field("flipInYDuration", &AnimationScript::flipInYDuration);
  t.field("flipOutXDuration", &AnimationScript::flipOutXDuration);
  t.field("flipOutYDuration", &AnimationScript::flipOutYDuration);
  t.field("lightSpeedInDuration", &AnimationScript::lightSpeedInDuration);
  t.field("lightSpeedOutDuration", &AnimationScript::lightSpeedOutDuration);
  t.field("hingeDuration", &AnimationScript::hingeDuration);
  t.field("fadeInLeftDuration", &AnimationScript::fadeInLeftDuration);
  t.field("fadeInLeftDistance", &AnimationScript::fadeInLeftDistance);
  t.field("fadeInRightDuration", &AnimationScript::fadeInRightDuration);
  t.field("fadeInRightDistance", &AnimationScript::fadeInRightDistance);
  t.field("fadeInUpDuration", &AnimationScript::fadeInUpDuration);
  t.field("fadeInUpDistance", &AnimationScript::fadeInUpDistance);
  t.field("fadeInDownDuration", &AnimationScript::fadeInDownDuration);
  t.field("fadeInDownDistance", &AnimationScript::fadeInDownDistance);
  t.field("fadeOutLeftDuration", &AnimationScript::fadeOutLeftDuration);
  t.field("fadeOutLeftDistance", &AnimationScript::fadeOutLeftDistance);
  t.field("fadeOutRightDuration", &AnimationScript::fadeOutRightDuration);
  t.field("fadeOutRightDistance", &AnimationScript::fadeOutRightDistance);
  t.field("fadeOutUpDuration", &AnimationScript::fadeOutUpDuration);
  t.field("fadeOutUpDistance", &AnimationScript::fadeOutUpDistance);
  t.field("fadeOutDownDuration", &AnimationScript::fadeOutDownDuration);
  t.field("fadeOutDownDistance", &AnimationScript::fadeOutDownDistance);
  t.field("bounceDuration", &AnimationScript::bounceDuration);
  t.field("tadaDuration", &AnimationScript::tadaDuration);
  t.field("tadaScaleStrength", &AnimationScript::tadaScaleStrength);
  t.field("tadaRotationStrength", &AnimationScript::tadaRotationStrength);
  t.field("jelloDuration", &AnimationScript::jelloDuration);
  t.field("heartBeatDuration", &AnimationScript::heartBeatDuration);
  t.field("heartBeatScaleStrength", &AnimationScript::heartBeatScaleStrength);
  t.field("rollInDuration", &AnimationScript::rollInDuration);
  t.field("rollOutDuration", &AnimationScript::rollOutDuration);
  t.field("zoomInDownDuration", &AnimationScript::zoomInDownDuration);
  t.field("zoomInDownDistance", &AnimationScript::zoomInDownDistance);
  t.field("zoomInUpDuration", &AnimationScript::zoomInUpDuration);
  t.field("zoomInUpDistance", &AnimationScript::zoomInUpDistance);
  t.field("zoomOutDownDuration", &AnimationScript::zoomOutDownDuration);
  t.field("zoomOutDownDistance", &AnimationScript::zoomOutDownDistance);
  t.field("zoomOutUpDuration", &AnimationScript::zoomOutUpDuration);
  t.field("zoomOutUpDistance", &AnimationScript::zoomOutUpDistance);
  t.field("slideLeftDuration", &AnimationScript::slideLeftDuration);
  t.field("slideLeftDistance", &AnimationScript::slideLeftDistance);
  t.field("slideRightDuration", &AnimationScript::slideRightDuration);
  t.field("slideRightDistance", &AnimationScript::slideRightDistance);
  // Lets a caller that knows only the name start the effect, with the same restart behaviour as a
  // direct call.
  t.handler("PlaySelectedAnimation", &AnimationScript::PlaySelectedAnimation);
}

}  // namespace ImagsEffects

// Registered next to the class: scene files and scripts find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<ImagsEffects::AnimationScript>("AnimationScript");
