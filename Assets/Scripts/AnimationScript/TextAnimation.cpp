/*
 * Plays the chosen effect on a label by building one tween sequence. onEnable finds the label and
 * captures its text, and PlaySelectedTextAnimation kills the previous play, looks up the manager
 * and branches to one Start method. That method calls begin, appends tweens made by the small
 * helpers and hands the sequence to finish, which keeps its handle in activeTweens. The helpers
 * use manager_ and label() without checking them, so they may run only after the checks in
 * PlaySelectedTextAnimation. originalText and typed_ carry over from one play to the next.
 */
#include "Assets/Scripts/AnimationScript/TextAnimation.h"

#include <cmath>

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "Assets/Scripts/AnimationScript/TweenTargets.h"

namespace tw = vorn::tween;
namespace tt = TweenTargets;
using tw::Ease;
using tw::LoopType;
using tw::RotateMode;

// The numbers follow the order of the enumerators in the header, so a new effect needs an entry
// here, an enumerator and a case in PlaySelectedTextAnimation. The array is static because the
// returned span only points at it.
std::span<const vorn::EnumName> enumNames(TextAnimationType) {
  static const vorn::EnumName n[] = {
      {"Typewriter", 0},  {"TextWave", 1},       {"TextBounce", 2},  {"TextFlicker", 3},    {"ColorGradient", 4},
      {"Jitter", 5},      {"TextFlip", 6},       {"TextSkew", 7},    {"Pulse", 8},          {"Stretch", 9},
      {"Zoom", 10},       {"Swirl", 11},         {"Ripple", 12},     {"FadeFromColor", 13}, {"FadeToColor", 14},
      {"Shake", 15},      {"Rainbow", 16},       {"ItalicWave", 17}, {"TextJump", 18},      {"TextSwing", 19},
      {"TextExpand", 20}, {"TextHighlight", 21}, {"TextTwist", 22},  {"TextDrop", 23},      {"TextFlash", 24},
      {"Blur", 25},       {"SlideIn", 26},       {"FadeInOut", 27},  {"Spin", 28},          {"Shadow", 29},
      {"SineWave", 30},   {"TextRipple", 31},    {"ColorCycle", 32}, {"Pop", 33},           {"Glitch", 34}};
  return n;
}

namespace {

constexpr vorn::Color kWhite{1.f, 1.f, 1.f, 1.f};
constexpr vorn::Color kRed{1.f, 0.f, 0.f, 1.f};
constexpr vorn::Color kBlue{0.f, 0.f, 1.f, 1.f};

// One UTF-8 character at `i`: its byte length and its 16-bit unit count. A malformed byte
// counts as one character of one unit, so any text has a length.
void nextCharacter(const std::string& s, size_t i, size_t& bytes, int& units) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. A
  // stray continuation byte such as 0x80 matches none and gives 0, which the next line turns into
  // 1. That line also catches a character cut off by the end of the text.
  size_t need = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (need == 0 || i + need > s.size()) need = 1;
  // Setting need to 1 also ends the loop. Only the lead byte is then consumed and the bytes after
  // it are examined afresh: 0xC3 followed by 'A' counts as two characters.
  for (size_t k = 1; k < need; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) need = 1;
  bytes = need;
  units = need == 4 ? 2 : 1;  // characters past the 16-bit range take a surrogate pair
}

// Fixed gradient from red at 0 to blue at 1. StartColorGradientEffect falls back on it and
// StartColorCycleEffect takes its two ends.
Gradient redToBlue() {
  Gradient g;
  g.SetKeys({{kRed, 0.f}, {kBlue, 1.f}}, {{1.f, 0.f}, {1.f, 1.f}});
  return g;
}

}  // namespace

// Walks the text character by character. Since nextCharacter consumes at least one byte, the loop
// ends on malformed text too. "A" plus one four-byte character gives 1 + 2 = 3.
int TextAnimation::characterCount(const std::string& utf8) {
  int n = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t bytes;
    int units;
    nextCharacter(utf8, i, bytes, units);
    n += units;
    i += bytes;
  }
  return n;
}

std::string TextAnimation::prefixOfUnits(const std::string& utf8, int units) {
  int n = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t bytes;
    int u;
    nextCharacter(utf8, i, bytes, u);
    // Stops before a character that would not fit whole, so a two-unit character is never split.
    // For "A" plus a four-byte character, limits of 1 and 2 both give "A", and 3 gives everything.
    // A limit of 0 gives an empty string.
    if (n + u > units) break;
    n += u;
    i += bytes;
  }
  return utf8.substr(0, i);
}

// --- enabling and play ---------------------------------------------------------------------

void TextAnimation::onEnable() {
  textComponent = object().getComponent<vorn::Label>();
  vorn::Label* l = label();
  if (!l) return;  // no label: nothing can run
  // Text that differs from the typewriter's last output is new and gets captured. If "Hello" was
  // interrupted at "Hel", the label still equals typed_ and originalText stays "Hello".
  if (!typed_ || l->text != *typed_) originalText = l->text;
  PlaySelectedTextAnimation();
}

void TextAnimation::PlaySelectedTextAnimation() {
  // Ends the old sequences before new ones are built, so two plays do not drive the same label at
  // once. This happens before the manager check, so a play that cannot start still stops the last
  // one.
  for (tw::Tween& t : activeTweens) t.kill();
  activeTweens.clear();
  // Looked up again for each play. The Start methods and helpers dereference manager_ directly and
  // rely on the check below.
  manager_ = TweenDriver::managerOf(runtime());
  if (!manager_ || !label()) return;
  switch (selectedTextAnimation) {
    case TextAnimationType::Typewriter:
      StartTypewriterEffect();
      break;
    case TextAnimationType::TextWave:
      StartTextWaveEffect();
      break;
    case TextAnimationType::TextBounce:
      StartTextBounceEffect();
      break;
    case TextAnimationType::TextFlicker:
      StartTextFlickerEffect();
      break;
    case TextAnimationType::ColorGradient:
      StartColorGradientEffect();
      break;
    case TextAnimationType::Jitter:
      StartJitterEffect();
      break;
    case TextAnimationType::TextFlip:
      StartTextFlipEffect();
      break;
    case TextAnimationType::TextSkew:
      StartTextSkewEffect();
      break;
    case TextAnimationType::Pulse:
      StartPulseEffect();
      break;
    case TextAnimationType::Stretch:
      StartStretchEffect();
      break;
    case TextAnimationType::Zoom:
      StartZoomEffect();
      break;
    case TextAnimationType::Swirl:
      StartSwirlEffect();
      break;
    case TextAnimationType::Ripple:
      StartRippleEffect();
      break;
    case TextAnimationType::FadeFromColor:
      StartFadeFromColorEffect();
      break;
    case TextAnimationType::FadeToColor:
      StartFadeToColorEffect();
      break;
    case TextAnimationType::Shake:
      StartShakeEffect();
      break;
    case TextAnimationType::Rainbow:
      StartRainbowEffect();
      break;
    case TextAnimationType::ItalicWave:
      StartItalicWaveEffect();
      break;
    case TextAnimationType::TextJump:
      StartTextJumpEffect();
      break;
    case TextAnimationType::TextSwing:
      StartTextSwingEffect();
      break;
    case TextAnimationType::TextExpand:
      StartTextExpandEffect();
      break;
    case TextAnimationType::TextHighlight:
      StartTextHighlightEffect();
      break;
    case TextAnimationType::TextTwist:
      StartTextTwistEffect();
      break;
    case TextAnimationType::TextDrop:
      StartTextDropEffect();
      break;
    case TextAnimationType::TextFlash:
      StartTextFlashEffect();
      break;
    case TextAnimationType::Blur:
      StartBlurEffect();
      break;
    case TextAnimationType::SlideIn:
      StartSlideInEffect();
      break;
    case TextAnimationType::FadeInOut:
      StartFadeInOutEffect();
      break;
    case TextAnimationType::Spin:
      StartSpinEffect();
      break;
    case TextAnimationType::Shadow:
      StartShadowEffect();
      break;
    case TextAnimationType::SineWave:
      StartSineWaveEffect();
      break;
    case TextAnimationType::TextRipple:
      StartTextRippleEffect();
      break;
    case TextAnimationType::ColorCycle:
      StartColorCycleEffect();
      break;
    case TextAnimationType::Pop:
      StartPopEffect();
      break;
    case TextAnimationType::Glitch:
      StartGlitchEffect();
      break;
    default:
      break;  // not an effect: nothing starts
  }
}

// Opens every effect's sequence. With restoreText the whole captured text goes back on the label
// first, so a later steps() counts all of it even if a typewriter had left only a part. Callers
// must therefore call begin before steps().
tw::Sequence TextAnimation::begin(bool restoreText) {
  if (restoreText) {
    label()->setText(originalText);
    // The label now shows the full text, no longer typewriter output, so the next enabling
    // captures whatever it finds there.
    typed_.reset();
  }
  tw::Sequence s = manager_->sequence();
  s.setUpdateType(tw::UpdateType::Unscaled);
  // A repeated sequence whose label is gone would otherwise loop on forever doing nothing.
  vorn::Ref<vorn::SceneObject> labelObject(&label()->object());
  s.onStep([labelObject, s]() mutable {
    if (!labelObject.get()) s.kill();
  });
  return s;
}

// Must come last in each effect: it sets the looping and stores the handle that the next play
// needs to kill this sequence. A loop count of -1 means no end.
void TextAnimation::finish(tw::Sequence s) {
  if (shouldRepeat) s.setLoops(-1, LoopType::Restart);
  activeTweens.push_back(s);
}

// Counts what the label shows now, in 16-bit units. An empty text gives 0, so the loops over
// steps() do not run and their divisions by steps() are never reached.
int TextAnimation::steps() const {
  const vorn::Label* l = label();
  return l ? characterCount(l->text) : 0;
}

tw::Tween TextAnimation::scaleTo(const glm::vec3& s, float duration, Ease ease) {
  return manager_->to(tt::localScale(&label()->transform()), s, duration).setEase(ease);
}

// Turns the world orientation, so a rotated parent does not tilt the target angles.
tw::Tween TextAnimation::rotateTo(const glm::vec3& e, float duration, RotateMode mode) {
  return manager_->rotate(tt::worldRotation(&label()->transform()), e, duration, mode);
}

// Sets no ease. colorSteps adds its own, while the gradient, fade, shadow and colour cycle effects
// keep the manager's default.
tw::Tween TextAnimation::colorTo(const vorn::Color& c, float duration) {
  return manager_->to(tt::color(label()), c, duration);
}

tw::Tween TextAnimation::alphaTo(float a, float duration, Ease ease) {
  return manager_->to(tt::alpha(label()), a, duration).setEase(ease);
}

// Jitter, Shake and Glitch differ only in duration and strength; the remaining arguments are the
// same for all three.
tw::Tween TextAnimation::shake(float duration, const glm::vec3& strength) {
  return manager_->shakePosition(tt::localPosition(&label()->transform()), duration, strength, 10, 90.f, true);
}

// Shared by TextSkew, ItalicWave and TextSwing. Each step swings to +angle and then to -angle
// about z, and each swing lasts a full share of effectDuration. Four characters at 1 s give eight
// swings of 0.25 s, 2 s in all.
void TextAnimation::tiltSteps(float angle, Ease ease) {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(rotateTo({0.f, 0.f, angle}, each, RotateMode::Shortest).setEase(ease))
        .append(rotateTo({0.f, 0.f, -angle}, each, RotateMode::Shortest).setEase(ease));
  }
  finish(s);
}

void TextAnimation::turnSteps(const glm::vec3& target, bool setEase, Ease ease) {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    // The default targets are turns of 360, the same orientation as 0, so the visible turn depends
    // on FullAngle. tiltSteps, whose targets are plain angles, passes Shortest.
    tw::Tween t = rotateTo(target, effectDuration / static_cast<float>(steps()), RotateMode::FullAngle);
    // Swirl passes false and keeps the manager's default ease; the ease it hands over is then
    // ignored.
    if (setEase) t.setEase(ease);
    s.append(t);
  }
  finish(s);
}

void TextAnimation::gradientSteps(const Gradient& g) {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float n = static_cast<float>(steps());
    // Samples at i / n, so the far end of the gradient is not reached: four characters sample 0,
    // 0.25, 0.5 and 0.75. Each tween lasts effectDuration / 4, which makes the whole pass exactly
    // effectDuration.
    s.append(colorTo(g.Evaluate(static_cast<float>(i) / n), effectDuration / n));
  }
  finish(s);
}

void TextAnimation::shakeSteps(const glm::vec3& strength) {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) s.append(shake(effectDuration / static_cast<float>(steps()), strength));
  finish(s);
}

// Shared by TextHighlight and TextFlash. The way back leads to kWhite, not to a colour read from
// the label, and both legs take a full share, so a pass lasts twice effectDuration.
void TextAnimation::colorSteps(const vorn::Color& peak, Ease toPeak, Ease back) {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(colorTo(peak, each).setEase(toPeak)).append(colorTo(kWhite, each).setEase(back));
  }
  finish(s);
}

// --- the effects ---------------------------------------------------------------------------

void TextAnimation::TypewriterStep::operator()() const {
  TextAnimation* o = owner.get();
  // The sequence can outlive the component or its label, so both are checked at every step.
  if (!o || !o->label()) return;
  // Recorded before it is shown, so typed_ matches the label and onEnable can recognise a
  // half-typed text. The index counts units: a two-unit character appears at its second step, and
  // its first step repeats the previous prefix.
  o->typed_ = prefixOfUnits(o->originalText, index + 1);
  o->label()->setText(*o->typed_);
}

void TextAnimation::StartTypewriterEffect() {
  // The label and typed_ are emptied together. An enabling before the first step then finds them
  // equal and keeps originalText.
  label()->setText("");
  typed_ = "";
  // Passing false keeps begin from putting the full text back and clearing typed_.
  tw::Sequence s = begin(false);
  // Counts originalText because steps() would see the emptied label and give 0.
  const int n = characterCount(originalText);
  for (int i = 0; i < n; ++i) {
    // The callback comes before the interval, so the first character shows at once and the last
    // one stays for one interval before the sequence ends or repeats. Five characters at 1 s
    // appear at 0, 0.2, 0.4, 0.6 and 0.8 s.
    s.appendCallback(TypewriterStep{this, i});
    s.appendInterval(effectDuration / static_cast<float>(n));
  }
  finish(s);
}

void TextAnimation::StartTextWaveEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    // A higher waveFrequency shortens both legs. Four characters at 1 s give legs of 0.25 s at
    // frequency 1 and 0.125 s at frequency 2, so the eight legs last 2 s or 1 s.
    const float each = effectDuration / (waveFrequency * static_cast<float>(steps()));
    s.append(scaleTo(glm::vec3(waveHeight), each, Ease::InOutSine))
        .append(scaleTo(glm::vec3(1.f), each, Ease::InOutSine));
  }
  finish(s);
}

void TextAnimation::StartTextBounceEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    // Grows to bounceScale and returns to a scale of exactly 1 on every axis, not to a scale read
    // from the label. The other whole-label scale effects return the same way.
    s.append(scaleTo(glm::vec3(bounceScale), each, Ease::OutBounce))
        .append(scaleTo(glm::vec3(1.f), each, Ease::InBounce));
  }
  finish(s);
}

void TextAnimation::StartTextFlickerEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    // Dividing by twice the step count fits both legs into the character's share: four characters
    // at 1 s give eight legs of 0.125 s, 1 s in all. The bounce and pulse effects take twice
    // effectDuration instead.
    const float each = effectDuration / static_cast<float>(2 * steps());
    s.append(alphaTo(0.f, each, Ease::InQuad)).append(alphaTo(1.f, each, Ease::OutQuad));
  }
  finish(s);
}

void TextAnimation::StartColorGradientEffect() {
  // Writes the fallback into the field itself, so later plays use it as well. StartRainbowEffect
  // passes its gradient on without such a fallback.
  if (colorGradient.colorKeys.empty()) colorGradient = redToBlue();
  gradientSteps(colorGradient);
}

void TextAnimation::StartJitterEffect() { shakeSteps(jitterStrength); }

void TextAnimation::StartTextFlipEffect() { turnSteps({0.f, 360.f, 0.f}, true, Ease::InOutQuad); }

void TextAnimation::StartTextSkewEffect() { tiltSteps(15.f, Ease::InOutQuad); }

void TextAnimation::StartPulseEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(scaleTo(glm::vec3(pulseScale), each, Ease::InOutSine))
        .append(scaleTo(glm::vec3(1.f), each, Ease::InOutSine));
  }
  finish(s);
}

void TextAnimation::StartStretchEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    vorn::Transform* t = &label()->transform();
    // Axis 1 is y, so the label grows only in height and its x and z scale stay as they are.
    s.append(manager_->to(tt::localScaleAxis(t, 1), stretchScale, each).setEase(Ease::InOutSine))
        .append(manager_->to(tt::localScaleAxis(t, 1), 1.f, each).setEase(Ease::InOutSine));
  }
  finish(s);
}

void TextAnimation::StartZoomEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(scaleTo(glm::vec3(zoomScale), each, Ease::InOutSine))
        .append(scaleTo(glm::vec3(1.f), each, Ease::InOutSine));
  }
  finish(s);
}

void TextAnimation::StartSwirlEffect() { turnSteps({0.f, 0.f, swirlRotation}, false, Ease::Linear); }

void TextAnimation::StartRippleEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(scaleTo(glm::vec3(rippleScale), each, Ease::OutSine)).append(scaleTo(glm::vec3(1.f), each, Ease::InSine));
  }
  finish(s);
}

void TextAnimation::StartFadeFromColorEffect() {
  tw::Sequence s = begin();
  const vorn::Color c0 = label()->color;
  // The label's own colour is saved first and fadeColor is set at once, so the tween leads from
  // fadeColor back to that colour.
  label()->color = fadeColor;
  s.append(colorTo(c0, effectDuration));
  finish(s);
}

void TextAnimation::StartFadeToColorEffect() {
  tw::Sequence s = begin();
  const vorn::Color c0 = label()->color;
  s.append(colorTo(fadeColor, effectDuration));
  // Repeated passes start from the colour the label had, not from fadeColor.
  if (shouldRepeat) s.append(colorTo(c0, 0.f));
  finish(s);
}

void TextAnimation::StartShakeEffect() { shakeSteps(shakeStrength); }

void TextAnimation::StartRainbowEffect() { gradientSteps(rainbowGradient); }

void TextAnimation::StartItalicWaveEffect() { tiltSteps(italicWaveSkew, Ease::InOutSine); }

void TextAnimation::StartTextJumpEffect() {
  tw::Sequence s = begin();
  // Each hop lands where the label stands, so the label bounces in place.
  vorn::Transform* t = &label()->transform();
  // Read once before the loop, so every hop shares one landing point and the label does not drift.
  const glm::vec3 landing = t->position();
  for (int i = 0; i < steps(); ++i)
    s.append(manager_->jump(tt::worldPosition(t), landing, jumpHeight, 1, effectDuration / static_cast<float>(steps()))
                 .setEase(Ease::OutQuad));
  finish(s);
}

void TextAnimation::StartTextSwingEffect() { tiltSteps(swingAngle, Ease::InOutQuad); }

void TextAnimation::StartTextExpandEffect() {
  tw::Sequence s = begin();
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(scaleTo(glm::vec3(expandScale), each, Ease::OutSine)).append(scaleTo(glm::vec3(1.f), each, Ease::InSine));
  }
  finish(s);
}

void TextAnimation::StartTextHighlightEffect() { colorSteps(highlightColor, Ease::InOutQuad, Ease::InOutQuad); }

void TextAnimation::StartTextTwistEffect() { turnSteps({0.f, 0.f, twistAngle}, true, Ease::InOutQuad); }

void TextAnimation::StartTextDropEffect() {
  tw::Sequence s = begin();
  vorn::Transform* t = &label()->transform();
  // One starting height serves all steps: each drops to dropHeight below it in world y and comes
  // back to it, leaving x and z alone.
  const float y0 = t->position().y;
  for (int i = 0; i < steps(); ++i) {
    const float each = effectDuration / static_cast<float>(steps());
    s.append(manager_->to(tt::worldPositionAxis(t, 1), y0 - dropHeight, each).setEase(Ease::OutBounce))
        .append(manager_->to(tt::worldPositionAxis(t, 1), y0, each).setEase(Ease::InBounce));
  }
  finish(s);
}

void TextAnimation::StartTextFlashEffect() { colorSteps(flashColor, Ease::InQuad, Ease::OutQuad); }

void TextAnimation::StartBlurEffect() {
  tw::Sequence s = begin();
  // Works through alpha alone: down to 0.2 in the first half of blurDuration and up to 1 in the
  // second. The text length plays no part.
  s.append(alphaTo(0.2f, blurDuration * 0.5f, Ease::InOutQuad))
      .append(alphaTo(1.f, blurDuration * 0.5f, Ease::InOutQuad));
  finish(s);
}

void TextAnimation::StartSlideInEffect() {
  tw::Sequence s = begin();
  vorn::Transform* t = &label()->transform();
  // The resting place must be read before the label is moved by slideInOffset, since it is the
  // target of the tween.
  const glm::vec3 p0 = t->localPosition();
  t->setLocalPosition(p0 + slideInOffset);
  s.append(manager_->to(tt::localPosition(t), p0, slideInDuration).setEase(Ease::OutQuad));
  finish(s);
}

void TextAnimation::StartFadeInOutEffect() {
  tw::Sequence s = begin();
  s.append(alphaTo(0.f, fadeInOutDuration * 0.5f, Ease::InOutQuad))
      .append(alphaTo(1.f, fadeInOutDuration * 0.5f, Ease::InOutQuad));
  finish(s);
}

void TextAnimation::StartSpinEffect() {
  tw::Sequence s = begin();
  s.append(rotateTo(spinRotation, spinDuration, RotateMode::FullAngle));
  finish(s);
}

void TextAnimation::StartShadowEffect() {
  tw::Sequence s = begin();
  // Tints the label itself to shadowColor and leaves it so; no second copy of the text is drawn.
  s.append(colorTo(shadowColor, shadowDuration));
  finish(s);
}

// Runs once per pass of the endless zero-length sequence. Each call starts a separate 0.1 s tween
// towards the current point of the sine; these tweens are not kept in activeTweens. With the
// defaults, elapsed 0 aims at local y 0 and elapsed 1.57 at about 10.
void TextAnimation::SineWaveFrame::operator()() {
  TextAnimation* o = owner.get();
  tw::TweenManager* m = o ? TweenDriver::managerOf(o->runtime()) : nullptr;
  if (!m || !o->label()) return;
  vorn::Transform* t = &o->label()->transform();
  m->to(tt::localPositionAxis(t, 1), o->sineWaveAmplitude * std::sin(elapsed * o->sineWaveFrequency), 0.1f)
      .setUpdateType(tw::UpdateType::Unscaled);
  // Real time, as the text effects' tweens: a wave on a paused game's panel keeps waving.
  elapsed += o->runtime().time().unscaledDeltaTime;
}

void TextAnimation::StartSineWaveEffect() {
  tw::Sequence s = begin();
  // The step carries its own elapsed time, so each play starts the sine from 0.
  s.appendCallback(SineWaveFrame{this, 0.f});
  // Loops whether or not shouldRepeat is set. If it is set, finish changes the loop type to
  // Restart and the sequence is still endless.
  s.setLoops(-1, LoopType::Incremental);
  // Its length is 0, so the onStep guard never runs: a gone owner or label ends it here.
  vorn::Ref<TextAnimation> self(this);
  vorn::Ref<vorn::SceneObject> labelObject(&label()->object());
  s.onLoop([self, labelObject, s]() mutable {
    if (!self.get() || !labelObject.get()) s.kill();
  });
  finish(s);
}

void TextAnimation::StartTextRippleEffect() {
  tw::Sequence s = begin();
  // One swell of the whole label over rippleDuration, unlike StartRippleEffect, which makes one
  // per character from effectDuration.
  s.append(scaleTo(glm::vec3(rippleMagnitude), rippleDuration * 0.5f, Ease::OutSine))
      .append(scaleTo(glm::vec3(1.f), rippleDuration * 0.5f, Ease::InSine));
  finish(s);
}

void TextAnimation::StartColorCycleEffect() {
  tw::Sequence s = begin();
  const Gradient g = redToBlue();
  // Goes to red in the first half and to blue in the second, from the fixed gradient and not the
  // colorGradient field.
  s.append(colorTo(g.Evaluate(0.f), colorCycleDuration * 0.5f))
      .append(colorTo(g.Evaluate(1.f), colorCycleDuration * 0.5f));
  finish(s);
}

void TextAnimation::StartPopEffect() {
  tw::Sequence s = begin();
  s.append(scaleTo(glm::vec3(popScale), popDuration * 0.5f, Ease::OutBack))
      .append(scaleTo(glm::vec3(1.f), popDuration * 0.5f, Ease::InBack));
  finish(s);
}

void TextAnimation::StartGlitchEffect() {
  tw::Sequence s = begin();
  s.append(shake(glitchDuration, glm::vec3(glitchStrength)));
  finish(s);
}

// --- registration --------------------------------------------------------------------------

void TextAnimation::describe(vorn::TypeBuilder<TextAnimation>& t) {
  // These strings are the names under which the fields are registered. typed_ and manager_ are
  // left out, as they only serve the running component.
  t.field("selectedTextAnimation", &TextAnimation::selectedTextAnimation);
  t.field("effectDuration", &TextAnimation::effectDuration);
  t.field("shouldRepeat", &TextAnimation::shouldRepeat);
  t.field("colorGradient", &TextAnimation::colorGradient);
  t.field("jitterStrength", &TextAnimation::jitterStrength);
  t.field("waveHeight", &TextAnimation::waveHeight);
  t.field("waveFrequency", &TextAnimation::waveFrequency);
  t.field("bounceScale", &TextAnimation::bounceScale);
  t.field("pulseScale", &TextAnimation::pulseScale);
  t.field("stretchScale", &TextAnimation::stretchScale);
  t.field("zoomScale", &TextAnimation::zoomScale);
  t.field("swirlRotation", &TextAnimation::swirlRotation);
  t.field("rippleScale", &TextAnimation::rippleScale);
  t.field("fadeColor", &TextAnimation::fadeColor);
  t.field("shakeStrength", &TextAnimation::shakeStrength);
  t.field("rainbowGradient", &TextAnimation::rainbowGradient);
  t.field("italicWaveSkew", &TextAnimation::italicWaveSkew);
  t.field("jumpHeight", &TextAnimation::jumpHeight);
  t.field("swingAngle", &TextAnimation::swingAngle);
  t.field("expandScale", &TextAnimation::expandScale);
  t.field("highlightColor", &TextAnimation::highlightColor);
  t.field("twistAngle", &TextAnimation::twistAngle);
  t.field("dropHeight", &TextAnimation::dropHeight);
  t.field("flashColor", &TextAnimation::flashColor);
  t.field("blurDuration", &TextAnimation::blurDuration);
  t.field("slideInDuration", &TextAnimation::slideInDuration);
  t.field("slideInOffset", &TextAnimation::slideInOffset);
  t.field("fadeInOutDuration", &TextAnimation::fadeInOutDuration);
  t.field("spinDuration", &TextAnimation::spinDuration);
  t.field("spinRotation", &TextAnimation::spinRotation);
  t.field("shadowColor", &TextAnimation::shadowColor);
  t.field("shadowDuration", &TextAnimation::shadowDuration);
  t.field("sineWaveAmplitude", &TextAnimation::sineWaveAmplitude);
  t.field("sineWaveFrequency", &TextAnimation::sineWaveFrequency);
  t.field("rippleMagnitude", &TextAnimation::rippleMagnitude);
  t.field("rippleDuration", &TextAnimation::rippleDuration);
  t.field("colorCycleDuration", &TextAnimation::colorCycleDuration);
  t.field("popScale", &TextAnimation::popScale);
  t.field("popDuration", &TextAnimation::popDuration);
  t.field("glitchStrength", &TextAnimation::glitchStrength);
  t.field("glitchDuration", &TextAnimation::glitchDuration);
  // Set anew by each onEnable, so a value loaded here does not last past the first enabling.
  t.field("textComponent", &TextAnimation::textComponent);
  t.field("originalText", &TextAnimation::originalText);
  // Goes through the codec in TweenDriver.h: it writes whether each tween is active and refuses to
  // read one.
  t.field("activeTweens", &TextAnimation::activeTweens);
  // Makes the private method callable by name, so a play can also start without a new enabling. It
  // then reuses the label and text captured last.
  t.handler("PlaySelectedTextAnimation", &TextAnimation::PlaySelectedTextAnimation);
}

// Registered next to the class: scene files and scripts find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<TextAnimation>("TextAnimation");
