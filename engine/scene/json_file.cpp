#include "engine/scene/json_file.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace vorn {

namespace {

// Walks the text once more to learn the line of each key and element; the lexer has read
// exactly the key's closing quote or the container's opening bracket when we are told.
struct LineIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* p = nullptr;
  int* line = nullptr;
  reference operator*() const { return *p; }
  LineIterator& operator++() {
    if (*p == '\n') ++*line;
    ++p;
    return *this;
  }
  LineIterator operator++(int) {
    LineIterator t = *this;
    ++*this;
    return t;
  }
  bool operator==(const LineIterator& o) const { return p == o.p; }
  bool operator!=(const LineIterator& o) const { return p != o.p; }
};

class LineSax : public nlohmann::json_sax<Json> {
 public:
  LineSax(int* line, std::unordered_map<std::string, int>* lines) : line_(line), lines_(lines) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override {
    element();
    stack_.push_back({currentPointer(), true, -1, {}});
    return true;
  }
  bool key(string_t& k) override {
    auto& top = stack_.back();
    top.key = k;
    (*lines_)[top.pointer + "/" + pointerKey(k)] = *line_;
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    element();
    stack_.push_back({currentPointer(), false, -1, {}});
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Level {
    std::string pointer;
    bool object;
    int index;
    std::string key;
  };
  std::string currentPointer() const {
    if (stack_.empty()) return "";
    const Level& top = stack_.back();
    return top.pointer + "/" + (top.object ? pointerKey(top.key) : std::to_string(top.index));
  }
  void element() {
    if (stack_.empty() || stack_.back().object) return;
    ++stack_.back().index;
    (*lines_)[currentPointer()] = *line_;
  }
  bool scalar() {
    element();
    return true;
  }
  int* line_;
  std::unordered_map<std::string, int>* lines_;
  std::vector<Level> stack_;
};

int lineAtByte(const std::string& text, size_t byte) {
  int line = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

}  // namespace

std::string pointerKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

int JsonFile::lineOf(const std::string& pointer) const {
  std::string p = pointer;
  while (!p.empty()) {
    if (auto it = lines.find(p); it != lines.end()) return it->second;
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) break;
    p.resize(slash);
  }
  return 1;
}

Result<JsonFile> parseJsonText(const std::string& text, const std::string& path) {
  JsonFile f;
  f.path = path;
  try {
    f.root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    const std::string what = e.what();
    const size_t colon = what.find("]: ");
    return fail(path + ":" + std::to_string(lineAtByte(text, e.byte == 0 ? 0 : e.byte - 1)) + ": " +
                (colon == std::string::npos ? what : what.substr(colon + 3)));
  }
  int line = 1;
  LineSax sax(&line, &f.lines);
  LineIterator begin{text.data(), &line}, end{text.data() + text.size(), &line};
  Json::sax_parse(begin, end, &sax);
  return f;
}

Result<JsonFile> readJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(path + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  return parseJsonText(ss.str(), path);
}

}  // namespace vorn
