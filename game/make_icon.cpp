// Writes the game's icons into a folder: vornstunt-SIZE.png for each size given and
// vornstunt.svg. Run by the build; the installed icons come from here.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/render/picture.h"
#include "game/game_icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: vornstunt-icon OUTDIR SIZE...\n";
    return 2;
  }
  const std::string dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (!end || *end || size < 16 || size > 1024) {
      std::cerr << "vornstunt-icon: a size is 16 to 1024 pixels, got \"" << argv[i] << "\"\n";
      return 2;
    }
    const std::string path = dir + "/vornstunt-" + argv[i] + ".png";
    if (auto written = vorn::writePng(path, vornstunt::drawGameIcon(int(size))); !written) {
      std::cerr << "vornstunt-icon: " << written.error() << "\n";
      return 1;
    }
  }
  std::ofstream svg(dir + "/vornstunt.svg");
  svg << vornstunt::gameIconSvg();
  if (!svg) {
    std::cerr << "vornstunt-icon: cannot write " << dir << "/vornstunt.svg\n";
    return 1;
  }
  return 0;
}
