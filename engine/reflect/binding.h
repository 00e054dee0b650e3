#pragma once
/// A handler bound in scene data: the button's "call GameManagerSc.PasuSound on /GameManager".
#include <optional>
#include <string>

#include "engine/reflect/field_codec.h"

namespace vorn {

struct HandlerBinding {
  Ref<Component> target;
  std::string type;     ///< class name of the target component
  std::string handler;  ///< handler name on it
  std::optional<int> arg;

  /// Calls the handler; an empty target (destroyed) does nothing. Returns whether it ran.
  bool invoke() const;
};

/// Scene-file form: {"target": "/GameManager", "call": "GameManagerSc.PasuSound", "arg": 3}.
template <>
struct FieldCodec<HandlerBinding> {
  static void read(HandlerBinding& b, const Json& j, FieldReader& r);
  static Json write(const HandlerBinding& b);
};

}  // namespace vorn
