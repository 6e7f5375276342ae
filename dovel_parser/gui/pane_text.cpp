#include "dovel_parser/gui/pane_text.h"

#include <unicode/ucnv.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/unicode.h"

namespace gui {

namespace {

using dovel::unicode::isXmlSpace;

std::string text(const QString& value) {
  return value.toStdString();
}

// How the bytes of a file are to be decoded: the encoding's name and how many bytes of
// byte-order mark to skip.
struct TextEncoding {
  QByteArray name;
  qsizetype skip = 0;
};

bool isUtf8(const QByteArray& name) {
  return name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
         name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

// The name ICU and Qt know the encoding of a byte-order mark by.
QByteArray markedEncodingName(dovel::unicode::MarkedEncoding encoding) {
  switch (encoding) {
    case dovel::unicode::MarkedEncoding::Utf16BigEndian:
      return "UTF-16BE";
    case dovel::unicode::MarkedEncoding::Utf16LittleEndian:
      return "UTF-16LE";
    case dovel::unicode::MarkedEncoding::Utf8:
      break;
  }
  return "UTF-8";
}

// The encoding named by the XML declaration at the start of the bytes, or nothing.
QByteArray declaredEncoding(const QByteArray& bytes) {
  if (!bytes.startsWith("<?xml") || bytes.size() < 6 || !isXmlSpace(bytes[5])) return {};
  const qsizetype end = bytes.indexOf("?>");
  if (end < 0) return {};
  const QByteArray declaration = bytes.first(end);
  qsizetype at = declaration.indexOf("encoding");
  if (at < 0) return {};
  at += 8;
  while (at < declaration.size() && isXmlSpace(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return {};
  ++at;
  while (at < declaration.size() && isXmlSpace(declaration[at])) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
  const char quote = declaration[at];
  const qsizetype close = declaration.indexOf(quote, at + 1);
  if (close < 0) return {};
  return declaration.sliced(at + 1, close - at - 1);
}

// As the readers see it: a byte-order mark first; then the way "<?" looks in UTF-16 (an XML file
// without a mark); then the encoding an XML declaration names; UTF-8 otherwise.
TextEncoding detectEncoding(const QByteArray& bytes) {
  if (const std::optional<dovel::unicode::ByteOrderMark> mark =
          dovel::unicode::byteOrderMark(std::string_view(bytes.constData(), bytes.size())))
    return {markedEncodingName(mark->encoding), static_cast<qsizetype>(mark->size)};
  if (bytes.startsWith(QByteArray("\0<\0?", 4))) return {"UTF-16BE", 0};
  if (bytes.startsWith(QByteArray("<\0?\0", 4))) return {"UTF-16LE", 0};
  if (const QByteArray declared = declaredEncoding(bytes); !declared.isEmpty())
    return {declared, 0};
  return {"UTF-8", 0};
}

// Pieces of about a mebibyte of text: a pane takes the text into its document piece by piece, so
// the whole text never stands beside it in a second copy.
constexpr qsizetype kPieceBytes = qsizetype{1} << 20;

// Other encodings go through ICU, as the XML reader reads them; a byte that is not a character of
// the encoding is an error, not a replacement character.
QString decodeWith(const QByteArray& name, QByteArrayView bytes, const QString& path) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      ucnv_open(name.constData(), &status), &ucnv_close);
  if (U_FAILURE(status)) {
    throw dovel::FormatError(text(path) + ": the encoding \"" + name.toStdString() +
                             "\" is not known");
  }
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // No encoding gives more than two UTF-16 units for one byte.
  const qsizetype capacity = 2 * bytes.size() + 1;
  if (capacity > INT32_MAX) throw dovel::FileError(text(path) + ": the file is too large to show");
  QString decoded(capacity, Qt::Uninitialized);
  const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(decoded.data()),
                                       static_cast<int32_t>(capacity), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) {
    throw dovel::FormatError(text(path) + ": the file is not valid " + name.toStdString() +
                             " text");
  }
  decoded.truncate(length);
  decoded.squeeze();
  return decoded;
}

// Lines as a pane's document holds them. One paragraph (a text block) per line costs the document
// and its layout far more than the line's own text, so lines go into blocks of up to kBlockLines
// lines, or a little over kBlockCharacters characters: inside a block a line ends with the line
// separator U+2028, a block ends with the paragraph separator U+2029. Both show as a line break
// and both read back as one ("\n") from the text widget, as LF, CRLF and CR in the file do.
class BlockBreaks {
 public:
  static constexpr int kBlockLines = 64;
  static constexpr qsizetype kBlockCharacters = 8192;

  // Rewrites the piece's line breaks; the pieces come in the order of the text.
  void apply(QString& piece) {
    QChar* out = piece.data();
    const QChar* end = out + piece.size();
    for (const QChar* in = out; in != end; ++in) {
      const char16_t c = in->unicode();
      // The LF of a CRLF belongs to the line break of the CR, also across two pieces.
      if (afterCr_ && c == u'\n') {
        afterCr_ = false;
        continue;
      }
      afterCr_ = c == u'\r';
      if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
        const bool blockEnds = ++lines_ >= kBlockLines || characters_ >= kBlockCharacters;
        *out++ = blockEnds ? QChar(QChar::ParagraphSeparator) : QChar(QChar::LineSeparator);
        if (blockEnds) lines_ = characters_ = 0;
      } else {
        *out++ = *in;
        ++characters_;
      }
    }
    piece.truncate(out - piece.constData());
  }

 private:
  bool afterCr_ = false;
  int lines_ = 0;
  qsizetype characters_ = 0;
};

void keepCursorAtTheTop(QTextEdit& widget) {
  QTextCursor top = widget.textCursor();
  top.setKeepPositionOnInsert(true);
  widget.setTextCursor(top);
}

}  // namespace

PaneText::PaneText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw dovel::FileError(text(path) + ": cannot open the file: " + text(file.errorString()));
  bytes_ = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw dovel::FileError(text(path) + ": cannot read the file: " + text(file.errorString()));
  const TextEncoding encoding = detectEncoding(bytes_);
  at_ = encoding.skip;
  if (!isUtf8(encoding.name)) {
    decoded_ = decodeWith(encoding.name, QByteArrayView(bytes_).sliced(at_), path);
    bytes_ = QByteArray();
    at_ = 0;
    return;
  }
  // Checked before anything is shown; the pieces are decoded again as they go in.
  QStringDecoder check = utf8Decoder();
  QString scratch;
  for (qsizetype at = at_; at < bytes_.size();) {
    const QByteArrayView piece = pieceAt(at);
    scratch.resize(check.requiredSpace(piece.size()));
    check.appendToBuffer(scratch.data(), piece);
    // Asked after every piece: each is decoded on its own.
    if (check.hasError())
      throw dovel::FormatError(text(path) + ": the file is not valid UTF-8 text");
    at += piece.size();
  }
}

QString PaneText::next() {
  if (!decoded_.isNull()) {
    if (at_ >= decoded_.size()) return {};
    const QString piece = decoded_.sliced(at_, std::min(kPieceBytes, decoded_.size() - at_));
    at_ += piece.size();
    return piece;
  }
  if (at_ >= bytes_.size()) return {};
  const QByteArrayView bytes = pieceAt(at_);
  at_ += bytes.size();
  QString piece(decoder_.requiredSpace(bytes.size()), Qt::Uninitialized);
  const QChar* end = decoder_.appendToBuffer(piece.data(), bytes);
  piece.truncate(end - piece.constData());
  return piece;
}

QStringDecoder PaneText::utf8Decoder() {
  return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
}

QByteArrayView PaneText::pieceAt(qsizetype at) const {
  qsizetype end = std::min(at + kPieceBytes, bytes_.size());
  if (end < bytes_.size()) {
    qsizetype cut = end;
    while (cut > at && end - cut < 4 && (static_cast<uchar>(bytes_[cut]) & 0xC0) == 0x80) --cut;
    if (cut > at && (static_cast<uchar>(bytes_[cut]) & 0xC0) != 0x80) end = cut;
  }
  return QByteArrayView(bytes_).sliced(at, end - at);
}

// Always as plain text: a file that merely begins like HTML (a document type declaration, a
// root element named "table") is still shown as the characters it holds. The document is
// emptied and filled in one edit, as setPlainText does, so its layout hears of the new text once.
//
// The widget's own cursor keeps its place at the top meanwhile: carried along to the end of the
// text, it would make the widget scroll there. Its anchor is carried along all the same, which
// would leave the whole text selected, so the widget gets a cursor of its own at the start,
// selecting nothing, once the text is in.
void fillPane(QTextEdit& widget, PaneText& content) {
  widget.clear();
  keepCursorAtTheTop(widget);
  QTextDocument& document = *widget.document();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  document.clear();
  BlockBreaks breaks;
  for (QString piece = content.next(); !piece.isNull(); piece = content.next()) {
    breaks.apply(piece);
    cursor.insertText(piece);
  }
  cursor.endEditBlock();
  widget.setTextCursor(QTextCursor(&document));
  widget.verticalScrollBar()->setValue(0);
  widget.horizontalScrollBar()->setValue(0);
}

bool hasEqualAdvances(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal advance = metrics.horizontalAdvance(QLatin1Char('i'));
  return advance > 0 && advance == metrics.horizontalAdvance(QLatin1Char('W')) &&
         advance == metrics.horizontalAdvance(QLatin1Char('.'));
}

QFont paneFont() {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (hasEqualAdvances(fixed)) return fixed;
  // A desktop whose fixed-width alias names no monospace font it has: the families that say they
  // are fixed-width first, then any other whose characters measure so, at the platform's size.
  const QStringList families = QFontDatabase::families();
  for (const bool saysFixed : {true, false}) {
    for (const QString& family : families) {
      if (QFontDatabase::isFixedPitch(family) != saysFixed) continue;
      QFont candidate = fixed;
      candidate.setFamilies({family});
      if (hasEqualAdvances(candidate)) return candidate;
    }
  }
  return fixed;
}

}  // namespace gui
