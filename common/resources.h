// Where the pictures of a package lie. Every picture is compiled into the program under the
// resource root ":/", in folders that mirror the dotted package names: the kit's own pictures
// (package common.resources) under ":/common/resources/", the desktop program's (package
// dovel_parser.gui) under ":/dovel_parser/gui/". The lookup only builds paths: a missing file
// shows up when it is read.
#pragma once

#include <QString>

namespace common::resources {

// The path of a file in the kit's resource folder, from a relative path with "/" separators.
QString get_common(const QString& path);

// The path of a file in the folder of a package, from its dotted name and a relative path. Fails
// with std::invalid_argument when the name is malformed and with std::runtime_error when no
// package of that name is compiled in.
QString get_local(const QString& package, const QString& path);

QString get(const QString& path);
QString get(const QString& package, const QString& path);

// The folder of a package, without a separator at the end.
QString packageFolder(const QString& package);

}  // namespace common::resources
