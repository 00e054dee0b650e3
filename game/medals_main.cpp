// Works out each course's medal targets from the reference driver's run in the driving
// scene and writes them into the course files (--write), or checks that the files hold
// the targets their courses give now (--check, for CI). Only the "medals" line of a course
// file is ever touched; the run itself goes beside it (course_NN.author) for the author ghost.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "Assets/Scripts/GhostCar.h"
#include "Assets/Scripts/MedalRules.h"
#include "courses/CourseFile.h"
#include "engine/app/game_session.h"
#include "game/reference_run.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

std::string medalsLine(const CourseMedals& m) {
  char out[160];
  std::snprintf(out, sizeof out, "\"medals\": {\"author\": %.4f, \"gold\": %.2f, \"silver\": %.2f}", m.author, m.gold,
                m.silver);
  return out;
}

// Puts the targets into the file's text: replaces its "medals" line, or adds one after the
// time limit (or the name) in the same indentation.
bool writeTargets(const std::string& path, const CourseMedals& m, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  static const std::regex existing(R"re((\n[ \t]*)"medals"[ \t]*:[ \t]*\{[^}\n]*\}([ \t]*,?))re");
  std::smatch hit;
  if (std::regex_search(text, hit, existing)) {
    text.replace(static_cast<size_t>(hit.position(0)), static_cast<size_t>(hit.length(0)),
                 hit[1].str() + medalsLine(m) + hit[2].str());
  } else {
    static const std::regex anchor(R"re((\n[ \t]*)"(timeLimit|name)"[ \t]*:[^\n]*,[ \t]*(?=\n))re");
    if (!std::regex_search(text, hit, anchor)) {
      error = path + ": no \"timeLimit\" or \"name\" line to put the medals after";
      return false;
    }
    text.insert(static_cast<size_t>(hit.position(0) + hit.length(0)), hit[1].str() + medalsLine(m) + ",");
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "--write" && mode != "--check") {
    std::cerr << "usage: " << argv[0] << " --write | --check\n"
              << "  --write  drive every course with the reference driver and store its medal targets\n"
              << "  --check  fail when a course file's targets differ from what its course gives now\n";
    return 2;
  }
  const std::filesystem::path root = vorn::findAssetRoot({}, argv[0]);
  int stale = 0, failed = 0;
  for (int level = 0; level < 20; ++level) {
    const std::string path = (root / MedalRules::courseFile(level)).string();
    std::string error;
    auto plan = CourseFile::load(path, error);
    if (!plan) {
      std::cerr << error << "\n";
      ++failed;
      continue;
    }
    auto run = vornstunt::referenceRun(root, level, error);
    if (!run) {
      std::cerr << path << ": " << error << "\n";
      ++failed;
      continue;
    }
    // The reference driver's own run, for its ghost: the record, shipped beside the course.
    const std::string authorPath = (root / GhostCar::authorFile(level)).string();
    const std::string authorRun = run->encode();
    if (readAll(authorPath) != authorRun) {
      if (mode == "--check") {
        std::cerr << authorPath << ": the reference driver's run is stale or missing (run tools/medals.sh)\n";
        ++stale;
      } else {
        std::ofstream out(authorPath, std::ios::binary | std::ios::trunc);
        out << authorRun;
        if (!out) {
          std::cerr << authorPath << ": cannot be written\n";
          ++failed;
        }
      }
    }
    const CourseMedals want = MedalRules::targetsFor(static_cast<int>(run->steps.size()));
    if (plan->medals == want) {
      std::cout << path << ": " << medalsLine(want) << " (up to date)\n";
      continue;
    }
    if (mode == "--check") {
      std::cerr << path << ": medal targets are stale: the file has " << medalsLine(plan->medals)
                << ", the reference driver now gives " << medalsLine(want) << " (run tools/medals.sh)\n";
      ++stale;
      continue;
    }
    if (!writeTargets(path, want, error)) {
      std::cerr << error << "\n";
      ++failed;
      continue;
    }
    std::cout << path << ": " << medalsLine(want) << " (written)\n";
  }
  return stale || failed ? 1 : 0;
}
