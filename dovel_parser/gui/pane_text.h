// The text of a file as the window's panes show it: the file's encoding found as the readers find
// it, its bytes decoded (and refused when they are not text in that encoding) before anything is
// shown, and a pane's document filled with it piece by piece. Also the font the panes show it in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QStringDecoder>

class QTextEdit;

namespace gui {

// The text of a file, handed out in pieces. The whole file is read and checked first, so a file
// that is not text in its encoding fails before a pane shows any of it. UTF-8, the form of every
// file this system writes, is decoded piece by piece straight from the file's bytes; a piece ends
// before a character that begins at its end.
class PaneText {
 public:
  // Reads and checks the whole file; a file that cannot be read, or is not text in its encoding,
  // throws dovel::FileError or dovel::FormatError naming the path.
  explicit PaneText(const QString& path);

  // The next piece of the text; a null text at the end.
  QString next();

 private:
  // Each piece on its own: a byte-order mark inside the text is a character like any other.
  static QStringDecoder utf8Decoder();

  // The bytes of the piece that begins here: up to a mebibyte, ending before a lead byte.
  QByteArrayView pieceAt(qsizetype at) const;

  QByteArray bytes_;
  QString decoded_;
  qsizetype at_ = 0;
  QStringDecoder decoder_ = utf8Decoder();
};

// Empties the pane and fills it with the whole text, as plain text, its view at the top and its
// cursor at the start, selecting nothing.
void fillPane(QTextEdit& pane, PaneText& content);

// The font of the panes: the platform's fixed-width font when its characters do take one width
// each, else the first family of the font database that does; the platform's choice when none
// does. The user reads columns of the Matricial form by eye, so every character counts alike.
QFont paneFont();

// Whether `i`, `W` and `.` take the same width in the font, as they do in a monospace font.
bool hasEqualAdvances(const QFont& font);

}  // namespace gui
