/*
 * Declares a component that keeps separate settings for every effect beside the single enum value
 * that selects one, so changing the selection leaves the numbers tuned for the others in place.
 * Each enum entry has its own duration field and its own private Start method, so a new effect
 * needs an addition in all three groups. The private helpers below them share the Tween type:
 * builders such as scaleTo and fadeTo return one, while track, single and finishLoops accept one.
 * Handles collect in activeTweens, which outside code can only read, through tweens().
 */
#pragma once
// Gives an interface element one canned motion picked in the editor: plays the selected
// effect when the component starts and/or whenever it is enabled, optionally forever. Each
// play kills what the previous play started. Tweens run on unscaled time, so a panel opened
// while the game is paused still animates.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"
#include "tween/tween_manager.h"

namespace ImagsEffects {

// Public and private sections alternate in this class: rectTransform and activeTweens are private
// although the settings around them are public. Check the nearest access label before adding a
// member.
class AnimationScript : public vorn::Component {
 public:
  /// The 69 effects.
  enum class AnimationType : int32_t {
    // Values run without gaps from 0 for Shine to 68 for SlideRight. Add new effects at the end:
    // one inserted after Rotate would move AntiRotate from 2 to 3, and any place that holds an
    // effect as a number would then mean its neighbour.
    Shine,
    Rotate,
    AntiRotate,
    ScaleUp,
    ScaleDown,
    MoveUp,
    MoveDown,
    FadeIn,
    FadeOut,
    ColorChange,
    Shake,
    Pulse,
    FlipX,
    FlipY,
    Jump,
    Swing,
    Wobble,
    Blink,
    RotateAround,
    Skew,
    BounceIn,
    Wave,
    SlideIn,
    SlideOut,
    Spin,
    Flash,
    BounceOut,
    RubberBand,
    SwingRight,
    SwingLeft,
    RotateIn,
    RotateOut,
    ZoomIn,
    ZoomOut,
    SlideUp,
    SlideDown,
    ColorPulse,
    FadeToBlack,
    Ripple,
    Stretch,
    RotateBounce,
    ElasticMove,
    FlipInX,
    FlipInY,
    FlipOutX,
    FlipOutY,
    LightSpeedIn,
    LightSpeedOut,
    Hinge,
    FadeInLeft,
    FadeInRight,
    FadeInUp,
    FadeInDown,
    FadeOutLeft,
    FadeOutRight,
    FadeOutUp,
    FadeOutDown,
    Bounce,
    Tada,
    Jello,
    HeartBeat,
    RollIn,
    RollOut,
    ZoomInDown,
    ZoomInUp,
    ZoomOutDown,
    ZoomOutUp,
    SlideLeft,
    SlideRight,
  };
  /// The tilt of SwingRight (clockwise) and SwingLeft (counter-clockwise), in degrees.
  static constexpr float kSideSwingAngle = 15.f;

  // The two triggers are independent, so both may be on, and the later play then replaces the
  // earlier one. With these defaults the effect plays at start, and enabling the element again
  // does not replay it.
  bool runOnStart = true;
  bool runOnEnable = false;
  bool shouldRepeat = false;

 private:
  // rect() reads the raw pointer out of this reference on each call and adds no null check of its
  // own.
  vorn::Ref<vorn::RectTransform> rectTransform;

 public:
  AnimationType selectedAnimation = AnimationType::Shine;

 private:
  // tweens() returns this very list by reference, so a later play changes what the caller sees;
  // copy it to compare two plays.
  std::vector<vorn::tween::Tween> activeTweens;

 public:
  // Every effect lasts 1 by default, but the strengths share no common scale: they run from 0.5
  // here to 20 for skewStrength. A value that suits one effect therefore says nothing about
  // another.
  float shineDuration = 1.f, shineStrength = 0.5f;
  float rotateDuration = 1.f;
  float antiRotateDuration = 1.f;
  float scaleUpDuration = 1.f, scaleUpStrength = 1.5f;
  float scaleDownDuration = 1.f, scaleDownStrength = 0.5f;
  float moveUpDuration = 1.f, moveUpDistance = 50.f;
  float moveDownDuration = 1.f, moveDownDistance = 50.f;
  float fadeInDuration = 1.f;
  float fadeOutDuration = 1.f;
  float colorChangeDuration = 1.f;
  vorn::Color colorChangeColor{1.f, 0.f, 0.f, 1.f};
  float shakeDuration = 1.f, shakeStrength = 10.f;
  int shakeVibrato = 20;
  float shakeRandomness = 90.f;
  float pulseDuration = 1.f, pulseScale = 1.2f;
  float flipXDuration = 1.f;
  float flipYDuration = 1.f;
  float jumpDuration = 1.f, jumpPower = 50.f;
  // This and shakeVibrato are whole numbers; a fraction assigned to either is cut off, so 1.8
  // becomes 1.
  int jumpNumJumps = 1;
  float swingDuration = 1.f, swingStrength = 15.f;
  float wobbleDuration = 1.f, wobbleStrength = 10.f;
  float blinkDuration = 1.f;
  float rotateAroundDuration = 1.f;
  float skewDuration = 1.f, skewStrength = 20.f;
  float bounceInDuration = 1.f;
  float waveDuration = 1.f, waveStrength = 15.f;
  // SlideIn and SlideOut offer only a duration, while SlideUp, SlideDown, SlideLeft and SlideRight
  // also have a distance to tune.
  float slideInDuration = 1.f;
  float slideOutDuration = 1.f;
  float spinDuration = 1.f;
  float flashDuration = 1.f;
  float bounceOutDuration = 1.f;
  float rubberBandDuration = 1.f;
  // The side swings have no strength field; their tilt is the constant kSideSwingAngle, so
  // changing it affects both effects on every instance.
  float swingRightDuration = 1.f;
  float swingLeftDuration = 1.f;
  float rotateInDuration = 1.f;
  float rotateOutDuration = 1.f;
  float zoomInDuration = 1.f, zoomInScale = 1.5f;
  float zoomOutDuration = 1.f, zoomOutScale = 0.5f;
  float slideUpDuration = 1.f, slideUpDistance = 50.f;
  float slideDownDuration = 1.f, slideDownDistance = 50.f;
  float colorPulseDuration = 1.f;
  // An opaque yellow: full red, nearly full green and almost no blue.
  vorn::Color colorPulseColor{1.f, 0.92156863f, 0.015686275f, 1.f};
  float fadeToBlackDuration = 1.f;
  float rippleDuration = 1.f, rippleStrength = 0.5f;
  float stretchDuration = 1.f, stretchScale = 1.2f;
  float rotateBounceDuration = 1.f;
  float elasticMoveDuration = 1.f, elasticMoveStrength = 1.2f;
  float flipInXDuration = 1.f;
  float flipInYDuration = 1.f;
  float flipOutXDuration = 1.f;
  float flipOutYDuration = 1.f;
  float lightSpeedInDuration = 1.f;
  float lightSpeedOutDuration = 1.f;
  float hingeDuration = 1.f;
  float fadeInLeftDuration = 1.f, fadeInLeftDistance = 100.f;
  float fadeInRightDuration = 1.f, fadeInRightDistance = 100.f;
  float fadeInUpDuration = 1.f, fadeInUpDistance = 100.f;
  float fadeInDownDuration = 1.f, fadeInDownDistance = 100.f;
  float fadeOutLeftDuration = 1.f, fadeOutLeftDistance = 100.f;
  float fadeOutRightDuration = 1.f, fadeOutRightDistance = 100.f;
  float fadeOutUpDuration = 1.f, fadeOutUpDistance = 100.f;
  float fadeOutDownDuration = 1.f, fadeOutDownDistance = 100.f;
  float bounceDuration = 1.f;
  float tadaDuration = 1.f, tadaScaleStrength = 1.1f, tadaRotationStrength = 3.f;
  float jelloDuration = 1.f;
  float heartBeatDuration = 1.f, heartBeatScaleStrength = 1.3f;
  float rollInDuration = 1.f;
  float rollOutDuration = 1.f;
  float zoomInDownDuration = 1.f, zoomInDownDistance = 100.f;
  float zoomInUpDuration = 1.f, zoomInUpDistance = 100.f;
  float zoomOutDownDuration = 1.f, zoomOutDownDistance = 100.f;
  float zoomOutUpDuration = 1.f, zoomOutUpDistance = 100.f;
  // The sideways slides default to 100, twice the 50 of SlideUp and SlideDown.
  float slideLeftDuration = 1.f, slideLeftDistance = 100.f;
  float slideRightDuration = 1.f, slideRightDistance = 100.f;

  void onEnable() override;
  void start() override;

  /// The handles of the last play (tests and scripts read them; the manager owns the tweens).
  const std::vector<vorn::tween::Tween>& tweens() const { return activeTweens; }

  // Static because it describes the type and needs no instance. As a member it may also name
  // private fields.
  static void describe(vorn::TypeBuilder<AnimationScript>& t);

 private:
  void PlaySelectedAnimation();

  // The Start methods take no arguments and return nothing, so an effect has to read its settings
  // from the fields and leave its results in the object's state.
  void StartShineEffect();
  void StartRotateEffect();
  void StartAntiRotateEffect();
  void StartScaleUpEffect();
  void StartScaleDownEffect();
  void StartMoveUpEffect();
  void StartMoveDownEffect();
  void StartFadeInEffect();
  void StartFadeOutEffect();
  void StartColorChangeEffect();
  void StartShakeEffect();
  void StartPulseEffect();
  void StartFlipXEffect();
  void StartFlipYEffect();
  void StartJumpEffect();
  void StartSwingEffect();
  void StartWobbleEffect();
  void StartBlinkEffect();
  void StartRotateAroundEffect();
  void StartSkewEffect();
  void StartBounceInEffect();
  void StartWaveEffect();
  void StartSlideInEffect();
  void StartSlideOutEffect();
  void StartSpinEffect();
  void StartFlashEffect();
  void StartBounceOutEffect();
  void StartRubberBandEffect();
  void StartSwingRightEffect();
  void StartSwingLeftEffect();
  void StartRotateInEffect();
  void StartRotateOutEffect();
  void StartZoomInEffect();
  void StartZoomOutEffect();
  void StartSlideUpEffect();
  void StartSlideDownEffect();
  void StartColorPulseEffect();
  void StartFadeToBlackEffect();
  void StartRippleEffect();
  void StartStretchEffect();
  void StartRotateBounceEffect();
  void StartElasticMoveEffect();
  void StartFlipInXEffect();
  void StartFlipInYEffect();
  void StartFlipOutXEffect();
  void StartFlipOutYEffect();
  void StartLightSpeedInEffect();
  void StartLightSpeedOutEffect();
  void StartHingeEffect();
  void StartFadeInLeftEffect();
  void StartFadeInRightEffect();
  void StartFadeInUpEffect();
  void StartFadeInDownEffect();
  void StartFadeOutLeftEffect();
  void StartFadeOutRightEffect();
  void StartFadeOutUpEffect();
  void StartFadeOutDownEffect();
  void StartBounceEffect();
  void StartTadaEffect();
  void StartJelloEffect();
  void StartHeartBeatEffect();
  void StartRollInEffect();
  void StartRollOutEffect();
  void StartZoomInDownEffect();
  void StartZoomInUpEffect();
  void StartZoomOutDownEffect();
  void StartZoomOutUpEffect();
  void StartSlideLeftEffect();
  void StartSlideRightEffect();

  // Shared shapes of several effects.
  vorn::RectTransform* rect() const { return rectTransform.get(); }
  // The method is const but the image it returns is not, so callers can still change the image
  // through the pointer.
  vorn::Image* image() const;
  int screenWidth() const;
  float anchoredAtPlay(int axis) const;
  void track(vorn::tween::Tween t);
  void trackSequence(vorn::tween::Sequence s);
  void single(vorn::tween::Tween t, vorn::tween::LoopType repeatType);
  void finishLoops(vorn::tween::Tween t, vorn::tween::LoopType type);
  // Has no LoopType parameter, unlike finishLoops, so the caller cannot choose the kind of loop
  // here.
  void finishLoopsCountOnly(vorn::tween::Tween t);
  // Takes one factor where scaleTo takes a vector and scaleAxis an axis index with its value. All
  // three return the tween, which can go straight into track, single or finishLoops.
  vorn::tween::Tween uniformScale(float s, float duration, vorn::tween::Ease ease);
  vorn::tween::Tween scaleTo(const glm::vec3& s, float duration, vorn::tween::Ease ease);
  vorn::tween::Tween scaleAxis(int axis, float v, float duration, vorn::tween::Ease ease);
  // Takes a RotateMode where the scale and move builders take an ease; fadeTo takes neither.
  vorn::tween::Tween rotateTo(const glm::vec3& e, float duration, vorn::tween::RotateMode mode);
  vorn::tween::Tween anchoredTo(int axis, float v, float duration, vorn::tween::Ease ease);
  vorn::tween::Tween fadeTo(float a, float duration);
  vorn::tween::Tween colorTo(const vorn::Color& c, float duration, vorn::tween::Ease ease);
  // The preset helpers return no tween, so they leave the caller nothing to track or loop.
  void presetAnchored(int axis, float v);
  void presetAlpha(float a);
  void presetOrientation(const glm::vec3& euler);
  void presetScale(const glm::vec3& s);
  // Neighbouring arguments share a type: peak and d, the two eases, and the two flags. Swapping a
  // pair still compiles, so check the order at each call.
  void shrinkAndGrow(float peak, float d, vorn::tween::Ease toPeak, vorn::tween::Ease back,
                     bool singlePlayWithoutRepeat, bool countOnly);
  // The axis is a plain int, and int and float convert silently, so an axis swapped with a
  // distance also compiles.
  void fadeInFrom(int axis, float presetMove, float d);
  void fadeOutBy(int axis, float move, float d);
  void zoomInFrom(float presetMove, float d);
  void zoomOutBy(float move, float d);
  void slideBack(float presetMove, float d);

  // Null in a new component. A raw pointer releases nothing, so destroying the component leaves
  // the manager alone.
  vorn::tween::TweenManager* manager_ = nullptr;  // this play's manager
};

// The argument serves to pick the overload by its type. Keep this in the enum's namespace so
// unqualified calls find it. The span does not own the names, so their storage must outlive its
// use.
std::span<const vorn::EnumName> enumNames(AnimationScript::AnimationType);

}  // namespace ImagsEffects
