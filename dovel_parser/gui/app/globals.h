// The program globals: its title and its one application model.
#pragma once

#include <QString>

#include "dovel_parser/gui/model.h"

namespace app {

// The window title, the title of message boxes and the start of file dialog captions.
inline const QString title = QStringLiteral("DovelParser");

// The one application model of the program, which every widget binds to.
//
// It is made on the first call, not when the program loads: the model is a QObject and owns the
// private temporary folder, and making it on demand lets the launcher call this first thing (before
// or after the application object exists; the model needs neither) while a test program that
// never asks for it makes no folder. It lives until the program ends, when the folder is removed.
// A folder that cannot be created makes the first call fail with dovel::FileError.
gui::AppModel& model();

}  // namespace app
