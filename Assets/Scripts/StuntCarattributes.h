#pragma once
// One car of the garage's roster, filled in by scene data.
#include <cstdint>
#include <string>

#include "engine/reflect/field_codec.h"

struct StuntCarattributes {
  /// The car's name, also the stem of its two saved keys (owned flag and price).
  std::string stuntcarname;
  /// The car's position in the roster.
  int32_t stuntindex = 0;
  /// Price in coins; 0 means free and owned.
  int32_t stuntprice = 0;
  /// Owned: worked out when the garage starts, set when the car is bought.
  bool stuntunlocked = false;

  static void describe(vorn::RecordBuilder<StuntCarattributes>& r) {
    r.field("stuntcarname", &StuntCarattributes::stuntcarname);
    r.field("stuntindex", &StuntCarattributes::stuntindex);
    r.field("stuntprice", &StuntCarattributes::stuntprice);
    r.field("stuntunlocked", &StuntCarattributes::stuntunlocked);
  }
};
