/*
 * Turns colour names into the application's palette, two icon colour maps and the style of pane
 * titles. The role tables hold names only, which apply() looks up through color() and hex() when
 * it runs. The icon maps call hex() while the globals are being initialised, so colors has to be
 * ready by then.
 */
#include "dovel_parser/gui/app/skin.h"

#include <stdexcept>

namespace app::skin {

namespace {

QString hex(const QString& name) {
  // The first entry of that name wins. An unknown name throws, so a misspelt colour is noticed
  // instead of giving an invalid QColor.
  for (const auto& [known, text] : colors)
    if (known == name) return text;
  throw std::out_of_range("No colour named " + name.toStdString());
}

using Roles = QList<QPair<QPalette::ColorRole, QString>>;

const Roles activeRoles = {
    {QPalette::Window, "light"},
    {QPalette::WindowText, "black"},
    {QPalette::Base, "white"},
    {QPalette::AlternateBase, "light"},
    {QPalette::PlaceholderText, "brown"},
    {QPalette::Text, "black"},
    {QPalette::Button, "light"},
    {QPalette::ButtonText, "black"},
    {QPalette::Light, "white"},
    {QPalette::Midlight, "beige"},
    {QPalette::Mid, "gray"},
    {QPalette::Dark, "iron"},
    {QPalette::Shadow, "brown"},
    {QPalette::Highlight, "red"},
    {QPalette::HighlightedText, "white"},
    {QPalette::ToolTipBase, "beige"},
    {QPalette::ToolTipText, "brown"},
    {QPalette::BrightText, "green"},
    {QPalette::Link, "red"},
    {QPalette::LinkVisited, "pink"},
};

const Roles disabledRoles = {
    {QPalette::Window, "light"},
    {QPalette::WindowText, "iron"},
    {QPalette::Base, "white"},
    {QPalette::AlternateBase, "light"},
    {QPalette::PlaceholderText, "green"},
    {QPalette::Text, "iron"},
    {QPalette::Button, "light"},
    {QPalette::ButtonText, "gray"},
    {QPalette::Light, "white"},
    {QPalette::Midlight, "beige"},
    {QPalette::Mid, "gray"},
    {QPalette::Dark, "iron"},
    {QPalette::Shadow, "brown"},
    {QPalette::Highlight, "pink"},
    {QPalette::HighlightedText, "white"},
    {QPalette::BrightText, "green"},
    {QPalette::ToolTipBase, "green"},
    {QPalette::ToolTipText, "green"},
    {QPalette::Link, "green"},
    {QPalette::LinkVisited, "green"},
};

}  // namespace

QColor color(const QString& name) {
  return QColor(hex(name));
}

// A name missing from colors would throw here during static initialisation, where nothing can
// catch it, and end the program.
const ColorMapModes colormap = {
    {QIcon::Normal, {{"#000", hex("brown")}, {"#f00", hex("red")}}},
    {QIcon::Disabled, {{"#000", hex("gray")}, {"#f00", hex("orange")}}},
};

const ColorMap colormap_icon = {
    {"#000", hex("black")},
    {"#f00", hex("red")},
    {"#f88", hex("pink")},
};

// Copies the role lists, so it must stay below them in this file. Inactive takes the active roles,
// which keeps the colours steady when a window loses focus.
const QList<SchemeGroup> scheme = {
    {QPalette::Active, activeRoles},
    {QPalette::Disabled, disabledRoles},
    {QPalette::Inactive, activeRoles},
};

void apply(QApplication& application) {
  // Starting from the current palette keeps the roles that the scheme does not list. It is set
  // only after the loops, so an unknown name throws with the application's palette unchanged.
  QPalette palette = application.palette();
  for (const auto& [group, roles] : scheme)
    for (const auto& [role, name] : roles) palette.setBrush(group, role, QBrush(color(name)));
  application.setPalette(palette);
}

// The palette() references take their colours from the widget's palette, so titles follow the
// scheme. Qt does not restyle a widget when a dynamic property changes, so code that sets
// "focused" must also have the label polished again.
const QString paneTitleStyle = QStringLiteral(
    "QLabel {"
    " font-size: 14px; font-weight: bold; letter-spacing: 1px;"
    " color: palette(Light); background: palette(Shadow);"
    " border-right: 1px solid palette(Dark); border-top-right-radius: 1px; padding: 2px; }"
    "QLabel:disabled { background: palette(Mid); border-right: 1px solid palette(Midlight); }"
    // The title of the pane that has the keyboard focus is underlined in the highlight colour,
    // in the room of its bottom padding, so that nothing moves.
    "QLabel[focused=\"true\"] { padding-bottom: 0px;"
    " border-bottom: 2px solid palette(Highlight); }");

}  // namespace app::skin
