// The program as a player starts it: Ctrl-C or kill ends a headless run after a committed
// frame with exit code 0; a scene that fails after boot ends it with the reason and 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/prefs/sqlite_prefs.h"
#include "game/game_setup.h"

namespace {

namespace fs = std::filesystem;

fs::path tempDir(const char* name) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "XXXXXX")).string();
  return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

// Runs the program with `args` in a child; `until` is text on its standard output after
// which `signal` is sent (0: none). Returns the exit status and the output.
std::pair<int, std::string> run(std::vector<std::string> args, const std::string& until, int signal) {
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    args.insert(args.begin(), "vornstunt");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const vorn::GameDescription game = vornstunt::describeGame();
    std::fflush(nullptr);
    _exit(vorn::runApp(static_cast<int>(args.size()), argv.data(), game));
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  bool sent = false;
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<size_t>(n));
    if (signal && !sent && text.find(until) != std::string::npos) {
      kill(child, signal);
      sent = true;
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

TEST(Program, StopSignalsEndAHeadlessRunCleanly) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const fs::path dir = tempDir("stop");
    { vorn::SqlitePrefs(dir / "prefs.db").setInt("coins", 1234); }
    const auto [code, output] = run({"--headless", "--data-dir", dir.string()}, "running headless until stopped", sig);
    EXPECT_EQ(code, 0) << output;
    // The save is closed properly: sound, unchanged, and its lock let go.
    vorn::SqlitePrefs after(dir / "prefs.db");
    EXPECT_EQ(after.getInt("coins"), 1234);
    EXPECT_TRUE(after.saveProblem().empty()) << after.saveProblem();
    EXPECT_TRUE(after.movedAside().empty());
    fs::remove_all(dir);
  }
}

TEST(Program, DamagedSceneAfterBootEndsTheRunWithTheReason) {
  const fs::path root = tempDir("damaged");
  fs::create_directories(root / "Assets");
  for (const char* d : {"Scenes", "Levels", "Cars", "Audio"})
    fs::copy(fs::path(VORN_SOURCE_DIR) / "Assets" / d, root / "Assets" / d, fs::copy_options::recursive);
  std::ofstream(root / "Assets/Scenes/menu.json", std::ios::trunc) << "{\"objects\": [\n";
  const fs::path data = tempDir("damageddata");
  const auto [code, output] =
      run({"--headless", "--seconds", "10", "--asset-root", root.string(), "--data-dir", data.string()}, "", 0);
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("vornstunt: the game's files are damaged: " + (root / "Assets/Scenes/menu.json").string() +
                        ":2: syntax error"),
            std::string::npos)
      << output;
  fs::remove_all(root);
  fs::remove_all(data);
}

TEST(Program, NoDisplayIsSaidNotRenderedOffscreen) {
  const fs::path data = tempDir("nodisplay");
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const auto [code, output] = run({"--data-dir", data.string()}, "", 0);
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("no display to open a window on"), std::string::npos) << output;
  // A display named but not reached: SDL would fall back to drawing where nobody sees.
  setenv("DISPLAY", ":77", 1);
  const auto [code2, output2] = run({"--data-dir", data.string()}, "", 0);
  EXPECT_EQ(code2, 1);
  EXPECT_NE(output2.find("no usable display (DISPLAY=:77 cannot be reached)"), std::string::npos) << output2;
  if (!saved.empty())
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  fs::remove_all(data);
}

}  // namespace
