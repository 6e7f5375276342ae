// The desktop program's launcher: what starting the program does around its one window.
#pragma once

namespace gui {

// --help and --version print their text and return 0 before anything else; an unknown option
// returns 2. Otherwise the application object with the process's arguments before "--" (Qt's own
// options among them), the "Fusion" style and the program's palette, then the window on the files
// named by the other arguments, those after "--" whatever they begin with. A request from outside
// to stop (SIGINT, SIGTERM, SIGHUP) ends the event loop with 128 and the signal's number, so the
// program ends the ordinary way; within a second at most, also while the window is busy. Returns
// the event loop's exit code when the window has been closed.
int run(int& argc, char** argv);

}  // namespace gui
