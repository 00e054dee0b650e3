#include "engine/scene/json_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The library's message without its "[json.exception...] " tag and its own position: the
// caller puts "file:line: " in front.
std::string plainMessage(std::string what) {
  if (what.rfind("[json.exception.", 0) == 0)
    if (const size_t end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
  if (what.rfind("parse error at line ", 0) == 0)
    if (const size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
  return what;
}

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
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& k) override {
    Level& top = stack_.back();
    top.key = pointerKey(k);
    (*lines_)[std::to_string(top.id) + "/" + top.key] = *line_;
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // A number out of range names its value ("/pieces/3/length: number overflow ..."); a
    // syntax error has no value to name yet.
    std::string where;
    for (size_t i = 0; e.id == 406 && i < stack_.size(); ++i) {
      const Level& l = stack_[i];
      const bool last = i + 1 == stack_.size();
      if (l.object && !l.key.empty())
        where += "/" + l.key;
      else if (!l.object)
        where += "/" + std::to_string(last ? l.index + 1 : std::max(l.index, 0));
    }
    failure = (where.empty() ? "" : where + ": ") + plainMessage(e.what());
    failureLine = *line_;
    return false;
  }
  std::string failure;
  int failureLine = 0;

 private:
  struct Level {
    int id;
    bool object;
    int index;
    std::string key;
  };
  // The slot the next value fills: "parent/key" or "parent/index".
  std::string slot() const {
    const Level& top = stack_.back();
    return std::to_string(top.id) + "/" + (top.object ? top.key : std::to_string(top.index));
  }
  void element() {
    if (stack_.empty() || stack_.back().object) return;
    ++stack_.back().index;
    (*lines_)[slot()] = *line_;
  }
  bool open(bool object) {
    element();
    if (stack_.size() >= kMaxJsonDepth) {
      failure = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
      failureLine = *line_;
      return false;
    }
    const int id = nextId_++;
    if (!stack_.empty()) (*lines_)["#" + slot()] = id;  // the container's number, for lineOf's walk
    stack_.push_back({id, object, -1, {}});
    return true;
  }
  bool scalar() {
    element();
    return true;
  }
  int* line_;
  std::unordered_map<std::string, int>* lines_;
  std::vector<Level> stack_;
  int nextId_ = 0;
};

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
  // Walks the pointer down from the root; the deepest step found gives the line.
  int line = 1, id = 0;
  size_t at = 0;
  while (at < pointer.size() && pointer[at] == '/') {
    const size_t next = pointer.find('/', at + 1);
    const std::string slot = std::to_string(id) + "/" +
                             pointer.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    auto it = lines.find(slot);
    if (it == lines.end()) break;
    line = it->second;
    auto child = lines.find("#" + slot);
    if (child == lines.end() || next == std::string::npos) break;
    id = child->second;
    at = next;
  }
  return line;
}

Result<JsonFile> parseJsonText(const std::string& text, const std::string& path) {
  JsonFile f;
  f.path = path;
  // The line pass runs first: it stops at the first syntax error, a number out of the
  // double range or a nesting past the cap, and knows the line of each, so the tree below
  // is only built from text known to be sound.
  int line = 1;
  LineSax sax(&line, &f.lines);
  LineIterator begin{text.data(), &line}, end{text.data() + text.size(), &line};
  bool ok = false;
  try {
    ok = Json::sax_parse(begin, end, &sax);
  } catch (const Json::exception& e) {
    sax.failure = plainMessage(e.what());
    sax.failureLine = line;
  }
  if (!ok) {
    return fail(path + ":" + std::to_string(sax.failureLine > 0 ? sax.failureLine : 1) + ": " +
                (sax.failure.empty() ? std::string("not valid JSON") : sax.failure));
  }
  try {
    f.root = Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(path + ": " + plainMessage(e.what()));
  }
  return f;
}

Result<JsonFile> readJsonFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    return fail(path + ": is a folder, not a file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return fail(path + ": cannot open the file");
  }
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxJsonFileBytes) {
      return fail(path + ": larger than " + std::to_string(kMaxJsonFileBytes / (1024 * 1024)) + " MB");
    }
  }
  if (in.bad()) {
    return fail(path + ": cannot read the file");
  }
  return parseJsonText(text, path);
}

}  // namespace vorn
