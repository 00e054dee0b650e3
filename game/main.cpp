// Vorn Stunt: one command starts the game at its boot screen.
#include "game/game_setup.h"

int main(int argc, char** argv) { return vorn::runApp(argc, argv, vornstunt::describeGame()); }
