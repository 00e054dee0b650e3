#pragma once
// Animates a text label as a whole with one effect picked in the editor. Every enabling
// captures the label's text, stops what the last enabling started and plays the effect as
// one sequence; effects that work "per character" take one step per character of the text.
// Tweens run on unscaled time, so labels on a paused game's panels still animate.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Assets/Scripts/AnimationScript/Gradient.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"
#include "tween/tween_manager.h"

/// The 35 text effects.
enum class TextAnimationType : int32_t {
  Typewriter,
  TextWave,
  TextBounce,
  TextFlicker,
  ColorGradient,
  Jitter,
  TextFlip,
  TextSkew,
  Pulse,
  Stretch,
  Zoom,
  Swirl,
  Ripple,
  FadeFromColor,
  FadeToColor,
  Shake,
  Rainbow,
  ItalicWave,
  TextJump,
  TextSwing,
  TextExpand,
  TextHighlight,
  TextTwist,
  TextDrop,
  TextFlash,
  Blur,
  SlideIn,
  FadeInOut,
  Spin,
  Shadow,
  SineWave,
  TextRipple,
  ColorCycle,
  Pop,
  Glitch,
};

std::span<const vorn::EnumName> enumNames(TextAnimationType);

class TextAnimation : public vorn::Component {
 public:
  TextAnimationType selectedTextAnimation = TextAnimationType::Typewriter;
  float effectDuration = 1.f;
  bool shouldRepeat = false;
  Gradient colorGradient;
  glm::vec3 jitterStrength{1.f, 1.f, 0.f};
  float waveHeight = 1.2f;
  float waveFrequency = 1.f;
  float bounceScale = 1.2f;
  float pulseScale = 1.2f;
  float stretchScale = 2.f;
  float zoomScale = 1.5f;
  float swirlRotation = 360.f;
  float rippleScale = 1.2f;
  vorn::Color fadeColor{0.f, 0.f, 0.f, 0.f};
  glm::vec3 shakeStrength{1.f, 1.f, 0.f};
  Gradient rainbowGradient;
  float italicWaveSkew = 15.f;
  float jumpHeight = 1.5f;
  float swingAngle = 15.f;
  float expandScale = 1.5f;
  vorn::Color highlightColor{1.f, 0.92156863f, 0.015686275f, 1.f};
  float twistAngle = 360.f;
  float dropHeight = 2.f;
  vorn::Color flashColor{1.f, 0.f, 0.f, 1.f};
  float blurDuration = 1.f;
  float slideInDuration = 1.f;
  glm::vec3 slideInOffset{500.f, 0.f, 0.f};
  float fadeInOutDuration = 1.f;
  float spinDuration = 1.f;
  glm::vec3 spinRotation{0.f, 360.f, 0.f};
  vorn::Color shadowColor{0.f, 0.f, 0.f, 1.f};
  float shadowDuration = 1.f;
  float sineWaveAmplitude = 10.f;
  float sineWaveFrequency = 1.f;
  float rippleMagnitude = 1.2f;
  float rippleDuration = 1.f;
  float colorCycleDuration = 1.f;
  float popScale = 1.5f;
  float popDuration = 1.f;
  float glitchStrength = 1.f;
  float glitchDuration = 1.f;

  void onEnable() override;

  /// The sequences of the last play (tests and scripts read them; the manager owns them).
  const std::vector<vorn::tween::Tween>& tweens() const { return activeTweens; }
  /// Length of a text in 16-bit units, the step count of the per-character effects.
  static int characterCount(const std::string& utf8);
  /// The longest prefix of a text holding at most `units` 16-bit units, whole characters only.
  static std::string prefixOfUnits(const std::string& utf8, int units);

  static void describe(vorn::TypeBuilder<TextAnimation>& t);

 private:
  vorn::Ref<vorn::Label> textComponent;
  std::string originalText;
  std::vector<vorn::tween::Tween> activeTweens;
  // What the typewriter last put on the label: found there at an enabling, it is a part of
  // originalText, not a new text, so re-opening a panel mid-typing keeps the whole text.
  std::optional<std::string> typed_;

  /// One typing step: shows the first index+1 characters of the captured text.
  struct TypewriterStep {
    vorn::Ref<TextAnimation> owner;
    int32_t index = 0;
    void operator()() const;
  };
  /// SineWave's per-frame routine: a short tween of the label's local y along the sine.
  struct SineWaveFrame {
    vorn::Ref<TextAnimation> owner;
    float elapsed = 0.f;
    void operator()();
  };

  void PlaySelectedTextAnimation();

  void StartTypewriterEffect();
  void StartTextWaveEffect();
  void StartTextBounceEffect();
  void StartTextFlickerEffect();
  void StartColorGradientEffect();
  void StartJitterEffect();
  void StartTextFlipEffect();
  void StartTextSkewEffect();
  void StartPulseEffect();
  void StartStretchEffect();
  void StartZoomEffect();
  void StartSwirlEffect();
  void StartRippleEffect();
  void StartFadeFromColorEffect();
  void StartFadeToColorEffect();
  void StartShakeEffect();
  void StartRainbowEffect();
  void StartItalicWaveEffect();
  void StartTextJumpEffect();
  void StartTextSwingEffect();
  void StartTextExpandEffect();
  void StartTextHighlightEffect();
  void StartTextTwistEffect();
  void StartTextDropEffect();
  void StartTextFlashEffect();
  void StartBlurEffect();
  void StartSlideInEffect();
  void StartFadeInOutEffect();
  void StartSpinEffect();
  void StartShadowEffect();
  void StartSineWaveEffect();
  void StartTextRippleEffect();
  void StartColorCycleEffect();
  void StartPopEffect();
  void StartGlitchEffect();

  // The common frame and the shapes several effects share.
  vorn::tween::Sequence begin(bool restoreText = true);
  void finish(vorn::tween::Sequence s);
  int steps() const;
  vorn::Label* label() const { return textComponent.get(); }
  vorn::tween::Tween scaleTo(const glm::vec3& s, float duration, vorn::tween::Ease ease);
  vorn::tween::Tween rotateTo(const glm::vec3& e, float duration, vorn::tween::RotateMode mode);
  vorn::tween::Tween colorTo(const vorn::Color& c, float duration);
  vorn::tween::Tween alphaTo(float a, float duration, vorn::tween::Ease ease);
  vorn::tween::Tween shake(float duration, const glm::vec3& strength);
  void tiltSteps(float angle, vorn::tween::Ease ease);
  void turnSteps(const glm::vec3& target, bool setEase, vorn::tween::Ease ease);
  void gradientSteps(const Gradient& g);
  void shakeSteps(const glm::vec3& strength);
  void colorSteps(const vorn::Color& peak, vorn::tween::Ease toPeak, vorn::tween::Ease back);

  vorn::tween::TweenManager* manager_ = nullptr;  // this play's manager
};
