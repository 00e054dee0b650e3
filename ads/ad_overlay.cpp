/*
 * Builds the on-screen ads out of UI objects once, in awake, and afterwards copies the network's
 * state onto them in update. The network owns what is showing: update takes one OverlayState
 * snapshot and makes objects, texts and bar match it. A press on the close button goes back to the
 * network, and the screen goes down when a later snapshot no longer names a full-screen ad.
 */
#include "ads/ad_overlay.h"

#include <cmath>
#include <string>

#include "ads/ads_system.h"

namespace vorn::ads {

namespace {
// Anchors are packed as min x, min y, max x, max y. With equal min and max, size is the element's
// own size; with 0 to 1 on both axes it is added to the parent's, so {0, 0} fills the parent.
SceneObject& element(Runtime& rt, const char* name, SceneObject& parent, glm::vec4 anchors, glm::vec2 pos,
                     glm::vec2 size) {
  SceneObject& o = rt.createObject(name, &parent, true);
  RectTransform& r = *o.rectTransform();
  r.anchorMin = {anchors.x, anchors.y};
  r.anchorMax = {anchors.z, anchors.w};
  r.anchoredPosition = pos;
  r.setSizeDelta(size);
  return o;
}

Label& label(SceneObject& o, const char* text, float size, Color color) {
  Label& l = o.addComponent<Label>();
  l.text = text;
  l.fontSize = size;
  l.color = color;
  l.bold = true;
  return l;
}
}  // namespace

void AdOverlayView::awake() {
  object().keepAcrossLoads();
  Runtime& rt = runtime();
  SceneObject& canvasObj = rt.createObject("AdCanvas", &object(), true);
  canvasObj.addComponent<Canvas>().sortingOrder = 1000;

  // The banner slot: 320×50 at the top centre, as the network's standard size.
  SceneObject& banner = element(rt, "Banner", canvasObj, {0.5f, 1.f, 0.5f, 1.f}, {0.f, -25.f}, {320.f, 50.f});
  auto& bimg = banner.addComponent<Image>();
  bimg.color = {0.98f, 0.98f, 0.98f, 1.f};
  bimg.shape = ImageShape::Rounded;
  bimg.cornerRadius = 6.f;
  bimg.raycastTarget = true;
  label(element(rt, "Text", banner, {0, 0, 1, 1}, {0, 0}, {0, 0}), "Ad  ·  Vorn Stunt Pro Garage", 18.f,
        {0.15f, 0.2f, 0.35f, 1.f});
  banner_ = &banner;

  // The full-screen ad: a dark cover that takes every press, a title, a count and a close.
  SceneObject& screen = element(rt, "FullScreen", canvasObj, {0, 0, 1, 1}, {0, 0}, {0, 0});
  auto& cover = screen.addComponent<Image>();
  cover.color = {0.02f, 0.03f, 0.07f, 0.97f};
  cover.gradientTop = {0.16f, 0.1f, 0.35f, 1.f};
  screen.addComponent<Button>();  // swallows presses meant for the game beneath
  title_ = &label(element(rt, "Title", screen, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 90}, {900, 80}), "", 52.f,
                  {1.f, 0.85f, 0.25f, 1.f});
  count_ = &label(element(rt, "Count", screen, {0.5f, 0.5f, 0.5f, 0.5f}, {0, -10}, {900, 60}), "", 30.f,
                  {0.9f, 0.92f, 1.f, 1.f});
  SceneObject& bar = element(rt, "Bar", screen, {0.5f, 0.5f, 0.5f, 0.5f}, {0, -80}, {600, 14});
  auto& barImg = bar.addComponent<Image>();
  barImg.color = {1.f, 1.f, 1.f, 0.15f};
  barImg.shape = ImageShape::Rounded;
  barImg.cornerRadius = 7.f;
  barImg.raycastTarget = false;
  SceneObject& fill = element(rt, "Fill", bar, {0, 0, 1, 1}, {0, 0}, {0, 0});
  auto& fillImg = fill.addComponent<Image>();
  fillImg.color = {1.f, 0.62f, 0.1f, 1.f};
  fillImg.shape = ImageShape::Rounded;
  fillImg.cornerRadius = 7.f;
  fillImg.fillMethod = FillMethod::Horizontal;
  fillImg.raycastTarget = false;
  progress_ = &fillImg;
  SceneObject& close = element(rt, "Close", screen, {1.f, 1.f, 1.f, 1.f}, {-60, -60}, {72, 72});
  auto& closeImg = close.addComponent<Image>();
  closeImg.shape = ImageShape::Icon;
  closeImg.icon = "cross";
  closeImg.color = {1.f, 1.f, 1.f, 0.95f};
  auto& closeBtn = close.addComponent<Button>();
  // The button finds its handler by name: type has to match the string in registerAdsTypes and
  // handler the one in describe, so rename them together.
  HandlerBinding bind;
  bind.target = this;
  bind.type = "AdOverlayView";
  bind.handler = "CloseAd";
  closeBtn.onClick.push_back(bind);
  close_ = &close;
  screen_ = &screen;
  // Both start hidden until a snapshot asks for them. The close button can stay active, as update
  // sets it in the same pass that raises the screen.
  screen.setActive(false);
  banner.setActive(false);
}

void AdOverlayView::update() {
  AdsSystem* ads = runtime().system<AdsSystem>();
  // Without an ads system the default state is used: nothing showing and no banner, so both parts
  // get hidden.
  const OverlayState s = ads ? ads->network().overlayState() : OverlayState{};
  // Done before the returns below, so the banner follows the network with no full-screen ad up
  // too.
  if (auto* b = banner_.get(); b && b->activeSelf() != s.bannerVisible) b->setActive(s.bannerVisible);
  SceneObject* screen = screen_.get();
  if (!screen) return;
  const bool up = s.showing.has_value() && *s.showing != AdKind::Banner;
  if (screen->activeSelf() != up) screen->setActive(up);
  if (!up) return;
  const bool rewarded = *s.showing == AdKind::Rewarded;
  if (auto* t = title_.get()) t->text = rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT";
  if (auto* c = count_.get()) {
    // Rounded up, so 2.1 s left reads 3 and 0 is not shown while time remains.
    const int secs = static_cast<int>(std::ceil(s.remaining));
    if (rewarded)
      c->text = s.rewardEarned ? "Reward earned! Close to collect." : "Reward in " + std::to_string(secs) + " s";
    else
      c->text = s.canClose ? "Tap X to continue" : "Close in " + std::to_string(secs);
  }
  if (auto* p = progress_.get()) {
    // 1.5 s elapsed with 3.5 s remaining fills 0.3 of the bar. A total of 0 gets a full bar
    // instead of a division by zero.
    const double total = s.elapsed + s.remaining;
    p->fillAmount = total > 0 ? static_cast<float>(s.elapsed / total) : 1.f;
  }
  if (auto* c = close_.get(); c && c->activeSelf() != s.canClose) c->setActive(s.canClose);
}

// Checks no count itself: update keeps the button inactive until canClose, and that is what holds
// back an early press.
void AdOverlayView::CloseAd() {
  if (AdsSystem* ads = runtime().system<AdsSystem>()) ads->network().close();
}

void AdOverlayView::describe(TypeBuilder<AdOverlayView>& t) { t.handler("CloseAd", &AdOverlayView::CloseAd); }

void registerAdsTypes() { registerType<AdOverlayView>("AdOverlayView"); }

}  // namespace vorn::ads
