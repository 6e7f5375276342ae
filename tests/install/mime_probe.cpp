// Tells the type the desktop's shared MIME database gives each file, once from its name and
// content together and once from its content alone: mime_probe FILE...
// prints "FILE by-name-and-content by-content" per file.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QMimeDatabase database;
  QTextStream out(stdout);
  for (const QString& file : QCoreApplication::arguments().mid(1)) {
    out << file << ' ' << database.mimeTypeForFile(file).name() << ' '
        << database.mimeTypeForFile(file, QMimeDatabase::MatchContent).name() << '\n';
  }
  return 0;
}
