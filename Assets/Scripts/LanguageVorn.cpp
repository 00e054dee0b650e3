/*
 * Keeps the string table's language, the saved preference and the label in step. Toggle changes
 * the table first, because show() reads the language back from it.
 */
#include "Assets/Scripts/LanguageVorn.h"

#include "engine/prefs/prefs.h"
#include "engine/ui/strings.h"

// The key is tested first so that an unset choice stays distinct from Chinese. A stored value
// other than 1 reads as "zh".
std::string LanguageVorn::saved(const vorn::Prefs& prefs) {
  if (!prefs.hasKey(kKey)) return {};
  return prefs.getInt(kKey) == 1 ? "en" : "zh";
}

void LanguageVorn::start() { show(); }

void LanguageVorn::show() {
  const vorn::StringTable* strings = vorn::StringTable::of(runtime());
  const bool en = strings && strings->language() == "en";
  if (auto* l = label.get()) l->setText(en ? "English" : "中文");
}

void LanguageVorn::Toggle() {
  vorn::StringTable* strings = vorn::StringTable::of(runtime());
  // Without a string table nothing is switched or saved.
  if (!strings) return;
  const bool en = strings->language() != "en";
  strings->setLanguage(en ? "en" : "zh");
  runtime().prefs().setInt(kKey, en ? 1 : 0);
  show();
}

void LanguageVorn::describe(vorn::TypeBuilder<LanguageVorn>& t) {
  t.field("label", &LanguageVorn::label);
  t.handler("Toggle", &LanguageVorn::Toggle);
}

static const vorn::TypeInfo& kRegistered = vorn::registerType<LanguageVorn>("LanguageVorn");
