// The desktop program: dovel-parser [FILE…] opens the window, and the files given, in order.
#include "dovel_parser/gui/launcher.h"

int main(int argc, char** argv) {
  return gui::run(argc, argv);
}
