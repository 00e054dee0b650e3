/*
 * Keeps linked program binaries in one file, keyed by a hash of their two sources. The constructor
 * asks whether the driver offers binary formats and, if so, reads the file into a map; build()
 * then answers from the map, or compiles, stores the new binary and rewrites the whole file. The
 * layout is magic, format version, driver string, entry count, entries, and a checksum over all
 * that precedes it. read() and write() must agree on that order, and a change to it needs a new
 * kFormatVersion.
 */
#include "engine/render/program_cache.h"

#include "engine/render/gl.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"
#include "engine/render/shader.h"

namespace vorn {

namespace {

constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'P', 'R', 'G', '\n'};
constexpr uint32_t kFormatVersion = 1;

// Passing an earlier result as h continues that hash, so several pieces can be hashed as one run
// of bytes.
uint64_t fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The zero byte between the sources keeps the split in the key: without it "ab" + "c" and "a" +
// "bc" would hash the same.
uint64_t keyOf(const std::string& vertex, const std::string& fragment) {
  uint64_t h = fnv1a(vertex.data(), vertex.size());
  const char sep = 0;
  h = fnv1a(&sep, 1, h);
  return fnv1a(fragment.data(), fragment.size(), h);
}

// Little-endian fields, read with bounds checks: the file may be anything.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool ok = true;
  template <class T>
  T get() {
    T v{};
    // A short read returns zero and leaves the position alone. ok never turns true again, so a
    // caller may read several fields and test it once.
    if (at + sizeof(T) > bytes.size()) {
      ok = false;
      return v;
    }
    std::memcpy(&v, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return v;
  }
  std::vector<uint8_t> take(size_t n) {
    // The position never passes the end, so the subtraction cannot wrap; at + n is formed only
    // once n is known to fit.
    if (!ok || n > bytes.size() - at) {
      ok = false;
      return {};
    }
    std::vector<uint8_t> out(bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
    return out;
  }
};

template <class T>
void put(std::vector<uint8_t>& out, T v) {
  // Appends the value's bytes as they lie in memory, which is how Reader::get copies them back.
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

ProgramCache::ProgramCache(std::filesystem::path file) : file_(std::move(file)) {
  GLint formats = 0;
#ifndef __EMSCRIPTEN__
  // Asked only where the query exists; otherwise formats stays 0 and the cache is off.
  if (epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary"))
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
#endif
  // WebGL has no program binaries: the browser keeps its own compiled shaders.
  supported_ = formats > 0 && !file_.empty();
  if (!supported_) return;
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  driver_ = std::string(renderer ? renderer : "?") + "\n" + (version ? version : "?");
  read();
}

// The file itself is left in place until the next write() replaces it. Later calls still clear the
// entries but log nothing.
void ProgramCache::reject(const std::string& why) {
  entries_.clear();
  if (!rejected_) logInfo("program cache " + file_.string() + " " + why + "; it is ignored and written afresh");
  rejected_ = true;
}

void ProgramCache::read() {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // first start
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 8 bytes of magic, 4 of version and 8 of checksum make 20, the least that lets the checksum be
  // taken from the end without running below zero.
  if (bytes.size() < sizeof kMagic + 12 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return reject("is not a program cache");
  uint64_t sum = 0;
  std::memcpy(&sum, bytes.data() + bytes.size() - 8, 8);
  // Checked before any length or count in the file is used.
  if (fnv1a(bytes.data(), bytes.size() - 8) != sum) return reject("is damaged");
  Reader r{bytes, sizeof kMagic};
  if (r.get<uint32_t>() != kFormatVersion) return reject("is of another version");
  const auto driverLength = r.get<uint32_t>();
  const std::vector<uint8_t> driver = r.take(driverLength);
  if (!r.ok) return reject("is damaged");
  if (std::string(driver.begin(), driver.end()) != driver_) return reject("was made by another driver");
  const auto count = r.get<uint32_t>();
  // Filled apart and moved in at the end, so a file that fails halfway leaves no partial set
  // behind.
  std::map<uint64_t, Entry> entries;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    const auto key = r.get<uint64_t>();
    Entry e;
    e.format = r.get<uint32_t>();
    e.data = r.take(r.get<uint32_t>());
    entries[key] = std::move(e);
  }
  // The entries must end exactly where the checksum begins; leftover bytes or an entry reaching
  // into the checksum count as damage.
  if (!r.ok || r.at != bytes.size() - 8) return reject("is damaged");
  entries_ = std::move(entries);
}

void ProgramCache::write() const {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  put(out, kFormatVersion);
  put(out, uint32_t(driver_.size()));
  out.insert(out.end(), driver_.begin(), driver_.end());
  put(out, uint32_t(entries_.size()));
  for (const auto& [key, e] : entries_) {
    put(out, key);
    put(out, e.format);
    put(out, uint32_t(e.data.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  // The hash is worked out before put() appends it, so it covers everything but itself.
  put(out, fnv1a(out.data(), out.size()));
  // Written aside and renamed, so a crash mid-write leaves the old file or the new one.
  std::error_code ec;
  // An error here is not looked at: if the directory is missing, opening the temporary file fails
  // and that is logged.
  std::filesystem::create_directories(file_.parent_path(), ec);
  const std::filesystem::path tmp = file_.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!f) {
      logError("program cache: cannot write " + tmp.string());
      return;
    }
  }
  std::filesystem::rename(tmp, file_, ec);
  if (ec) logError("program cache: cannot replace " + file_.string() + ": " + ec.message());
}

bool ProgramCache::build(ShaderProgram& program, const char* name, const std::string& vertex,
                         const std::string& fragment, std::string* error) {
  const uint64_t key = keyOf(vertex, fragment);
  if (supported_) {
    if (auto it = entries_.find(key); it != entries_.end()) {
      // A refused binary drops all entries, not just this one, and control falls through to
      // compiling.
      if (program.load(it->second.format, it->second.data)) {
        ++loaded_;
        return true;
      }
      reject("holds a program the driver refuses");
    }
  }
  if (!program.build(name, vertex.c_str(), fragment.c_str(), error, supported_)) return false;
  ++compiled_;
  if (!supported_) return true;
  Entry e;
  // Without a binary the program still counts as built; it is just not stored.
  if (program.binary(e.format, e.data)) {
    entries_[key] = std::move(e);
    write();
  }
  return true;
}

bool buildProgram(ProgramCache* cache, ShaderProgram& program, const char* name, const std::string& vertex,
                  const std::string& fragment, std::string* error) {
  return cache ? cache->build(program, name, vertex, fragment, error)
               : program.build(name, vertex.c_str(), fragment.c_str(), error);
}

}  // namespace vorn
