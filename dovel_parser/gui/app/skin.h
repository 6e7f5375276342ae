// The program's one look: a table of named colours, the palette built from it, and the colour maps
// that turn the drawings' black (#000) and reds (#f00, #f88) into the program's colours.
#pragma once

#include <QApplication>
#include <QColor>
#include <QList>
#include <QPair>
#include <QPalette>
#include <QString>

#include "common/widgets/graphics.h"

namespace app::skin {

// Name to colour text, in the table's order.
inline const QList<QPair<QString, QString>> colors = {
    {"white", "#ffffff"},  {"light", "#eff1ee"}, {"beige", "#e1e0de"}, {"gray", "#abaaa8"},
    {"iron", "#8b8d8a"},   {"black", "#454241"}, {"red", "#ee4e5f"},   {"pink", "#eb9597"},
    {"orange", "#eb6a4a"}, {"brown", "#655c5d"}, {"green", "#00ff00"},
};

// The colour of a name of the table; an unknown name is an error (std::out_of_range).
QColor color(const QString& name);

// For the tool bar icons: one map per icon mode, normal first.
extern const ColorMapModes colormap;

// For the tool logo.
extern const ColorMap colormap_icon;

// The roles of one colour group of the palette, each with the name of its colour.
struct SchemeGroup {
  QPalette::ColorGroup group;
  QList<QPair<QPalette::ColorRole, QString>> roles;
};

// Active, Disabled and Inactive, in this order; Inactive has the very roles of Active.
extern const QList<SchemeGroup> scheme;

// The style rules of a pane's title: bold white text on the shadow colour, greyed while disabled.
// The main window's panes and the partitions window's sections share it.
extern const QString paneTitleStyle;

// Sets every role of the scheme on the application's current palette and makes the result the
// application's palette. Roles the scheme does not list keep the style's colours.
void apply(QApplication& application);

}  // namespace app::skin
