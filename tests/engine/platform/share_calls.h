#pragma once
// The share request's bridge calls as the recording bridge writes them: the menu's share
// button must make exactly these, in this order.
#include <string>
#include <vector>

namespace vorn::test {

inline std::vector<std::string> shareCalls(const std::string& body) {
  return {
      "findClass android.content.Intent",
      "new android.content.Intent() -> #1",
      "static android.content.Intent.ACTION_SEND",
      "#1.setAction(\"android.content.Intent.ACTION_SEND\")",
      "#1.setType(\"text/plain\")",
      "static android.content.Intent.EXTRA_SUBJECT",
      "#1.putExtra(\"android.content.Intent.EXTRA_SUBJECT\", \"Check out this game!\")",
      "static android.content.Intent.EXTRA_TEXT",
      "#1.putExtra(\"android.content.Intent.EXTRA_TEXT\", \"" + body + "\")",
      "currentActivity -> #2",
      "android.content.Intent.createChooser(#1, \"Share via\") -> #3",
      "#2.startActivity(#3)",
  };
}

}  // namespace vorn::test
