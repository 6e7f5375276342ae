// The desktop program's launcher: what starting the program does around its one window.
#pragma once

namespace gui {

// The application object with the process's arguments, the "Fusion" style and the program's
// palette, then the window on the files named by the arguments. A request from outside to stop
// (SIGINT, SIGTERM, SIGHUP) ends the event loop with 128 and the signal's number, so the program
// ends the ordinary way. Returns the event loop's exit code when the window has been closed.
int run(int& argc, char** argv);

}  // namespace gui
