#pragma once
// The garage: one car of the roster on show at a time, the car buttons, buying a car with
// coins, and the coin-video offer when the coins are short.
#include <cstdint>
#include <vector>

#include "Assets/Scripts/StuntCarattributes.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class Garage_stunt_vorn : public vorn::Component {
 public:
  static vorn::Ref<Garage_stunt_vorn> insta;

  std::vector<vorn::Ref<vorn::SceneObject>> carPop;
  std::vector<vorn::Ref<vorn::SceneObject>> allbuttons;
  std::vector<StuntCarattributes> stuntCarattributes;
  std::vector<vorn::Ref<vorn::SceneObject>> AllCars;
  vorn::Ref<vorn::Button> Buybutton;
  vorn::Ref<vorn::SceneObject> selectButton;
  vorn::Ref<vorn::SceneObject> BuyCar;
  vorn::Ref<vorn::SceneObject> congrtsbuycar;
  vorn::Ref<vorn::SceneObject> watchvideo;
  vorn::Ref<vorn::SceneObject> collect1;
  vorn::Ref<vorn::SceneObject> collect2;
  vorn::Ref<vorn::SceneObject> safeArea;
  int32_t CurrentStuntCarindex = 0;
  vorn::Ref<vorn::Label> Carprice;
  vorn::Ref<vorn::Label> PANNEL;

  void start() override;
  void update() override { UpdateUI(); }

  void UpdateUI();
  void SetActiveCarPanel(int index);
  void CarUnlock();
  void CongratsBuyCar();
  void BuystuntCarNo();
  void collectbtn();
  void LoadCarPrices();

  /// The buy button's text for a price: "购买 2500 $".
  static std::string priceLabel(int32_t price);

  static void describe(vorn::TypeBuilder<Garage_stunt_vorn>& t);

 private:
  void showOnly(const std::vector<vorn::Ref<vorn::SceneObject>>& list, int index);
  StuntCarattributes* currentCar();
};
