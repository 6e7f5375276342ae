// Shows every widget of the kit in one wizard-like window, in a sample colour scheme.
//
//   kit_gallery                      opens the window
//   kit_gallery --screenshot OUT.png draws the window into a PNG image and ends
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyleFactory>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>
#include <memory>

#include "common/resources.h"
#include "common/widgets/dialogs.h"
#include "common/widgets/graphics.h"
#include "common/widgets/layouts.h"
#include "common/widgets/widgets.h"

namespace {

using common::resources::get_common;

// The normal colours must stay first: the tool logos take their colour map from the first entry,
// while the icons receive the whole list.
const ColorMapModes toolBarColours = {
    {QIcon::Normal, {{"#000", "#655c5d"}, {"#f00", "#ee4e5f"}}},
    {QIcon::Disabled, {{"#000", "#abaaa8"}, {"#f00", "#eb6a4a"}}},
};

// Replaces the listed palette roles and leaves the others as the application had them. Setting a
// role without a colour group covers the active, inactive and disabled groups alike, so disabled
// text gets the same colour as enabled text.
void applySampleScheme(QApplication& application) {
  QPalette palette = application.palette();
  const QList<QPair<QPalette::ColorRole, const char*>> roles = {
      {QPalette::Window, "#eff1ee"}, {QPalette::WindowText, "#454241"},
      {QPalette::Base, "#ffffff"},   {QPalette::Text, "#454241"},
      {QPalette::Button, "#eff1ee"}, {QPalette::ButtonText, "#454241"},
      {QPalette::Light, "#ffffff"},  {QPalette::Midlight, "#e1e0de"},
      {QPalette::Mid, "#abaaa8"},    {QPalette::Dark, "#8b8d8a"},
      {QPalette::Shadow, "#655c5d"}, {QPalette::Highlight, "#ee4e5f"},
  };
  for (const auto& [role, colour] : roles) palette.setColor(role, QColor(colour));
  application.setPalette(palette);
}

class Gallery : public ToolDialog {
 public:
  Gallery() {
    title = QStringLiteral("Kit Gallery");
    setWindowTitle(title);
    resize(900, 640);
    draw();
  }

  // Set by draw() during construction and owned by the widget tree, so it is valid only as long as
  // the window lives.
  TextEditLogger* log = nullptr;

 private:
  // Builds the bands of the window from top to bottom. Most widgets are created without a parent
  // and get one when they are added to a layout that belongs to a widget; the layout installed on
  // the window at the end takes in the bands themselves.
  void draw() {
    auto* header = new Header;
    header->setLogoTool(VectorPixmap(get_common("icons/svg/save.svg"), QSize(48, 48),
                                     toolBarColours.first().second));
    header->widgetLogoProject->setFixedHeight(64);
    header->setLogoProject(QPixmap(get_common("logos/orvinta-logo-64px.png")));
    header->setTool("Kit Gallery", "Orvinta 2024", "Every widget of the kit in one window");
    // The actions get the window as parent because adding an existing action to a tool bar does
    // not transfer its ownership.
    auto* open =
        new QAction(VectorIcon(get_common("icons/svg/open.svg"), toolBarColours), "Open", this);
    auto* save =
        new QAction(VectorIcon(get_common("icons/svg/save.svg"), toolBarColours), "Save", this);
    // Disabled on purpose, so that the tool bar shows the disabled colours beside the normal ones.
    save->setEnabled(false);
    header->toolbar->addAction(open);
    header->toolbar->addAction(save);

    auto* subheader = new Subheader;
    auto* subheaderLayout = new QHBoxLayout(subheader);
    subheaderLayout->setContentsMargins(16, 6, 16, 6);
    subheaderLayout->addWidget(new QLabel("Step 2 of 3: choose the dovelitions"));
    subheaderLayout->addStretch(1);
    auto* search = new SearchWidget;
    search->setSearchAction(
        new QAction(VectorIcon(get_common("icons/svg/open.svg"), toolBarColours), "Find", search));
    subheaderLayout->addWidget(search);

    auto* options = new Panel(nullptr);
    options->setTitle("Options");
    options->setFlag("DRAFT");
    options->setFlagTip("Not saved yet");
    options->setFooter("3 of 5 chosen");
    auto* frame = new Frame;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(new QLabel("A Frame holding two buttons"));
    auto* buttons = new QHBoxLayout;
    // The handler captures the window rather than the log, which is still null at this point. It
    // reads the pointer when the button is clicked, after draw() has set it.
    buttons->addWidget(new PushButton("&Apply", nullptr, [this] { log->append("\nApplied"); }));
    auto* disabled = new PushButton("&Disabled");
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    frameLayout->addLayout(buttons);
    options->body->addWidget(frame);
    options->body->addWidget(new HLineSeparator);
    // The stretch gives this label the spare height, which keeps the frame and the line together
    // at the top of the panel.
    options->body->addWidget(new QLabel("Below a horizontal line"), 1, Qt::AlignTop);

    auto* logPanel = new Panel(nullptr);
    logPanel->setTitle("Log");
    logPanel->setFooter("");
    log = new TextEditLogger;
    logPanel->body->addWidget(log);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(12);
    // Both panels have a stretch of 1 and so share the width left beside the separator equally.
    body->addWidget(options, 1);
    body->addWidget(new VLineSeparator(1));
    body->addWidget(logPanel, 1);

    auto* old = new HeaderOld;
    old->setDescription("HeaderOld, the earlier header");
    old->setCitation("Orvinta 2020");
    old->setLogoTool(VectorPixmap(get_common("icons/svg/open.svg"), QSize(40, 40),
                                  toolBarColours.first().second));
    old->labelLogoProject->setFixedHeight(48);
    old->setLogoProject(QPixmap(get_common("logos/orvinta-logo-64px.png")));

    auto* footer = new NavigationFooter;
    footer->setMode(NavigationFooter::Mode::Middle);
    footer->setButtonActions(
        {{"back", [this] { log->append("\nBack"); }}, {"next", [this] { log->append("\nNext"); }}});

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(subheader);
    // Only the middle band stretches, so a taller window gives its extra height to the panels.
    layout->addLayout(body, 1);
    layout->addWidget(old);
    layout->addWidget(footer);
  }
};

// Feeds the log from a thread of its own, as a long task would.
std::unique_ptr<QThread> startWorker(TextEditLogger* log) {
  // The appends run outside the main thread, so this depends on TextEditLogger::append accepting
  // calls from another thread. The lambda holds a plain pointer, and the log must outlive the
  // thread.
  std::unique_ptr<QThread> worker(QThread::create([log] {
    log->append("Reading frogs.dovel");
    for (int individual = 1; individual <= 3; ++individual) {
      log->append("\n  individual ");
      log->append(individual);
      log->append(": subset ");
      // Alternates between the two subsets: individuals 1, 2 and 3 go to subsets 2, 1 and 2.
      log->append(individual % 2 + 1);
    }
    log->append("\nRead 3 individuals in 2 subsets");
  }));
  // The caller must wait for the thread before dropping the returned pointer, since destroying a
  // running QThread ends the program.
  worker->start();
  return worker;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The style is chosen before the palette so that the sample colours are applied on top of it.
  application.setStyle(QStyleFactory::create("Fusion"));
  applySampleScheme(application);
  const QStringList arguments = application.arguments().mid(1);
  try {
    Gallery gallery;
    const auto worker = startWorker(gallery.log);
    // Blocks the main thread until the worker is done, so that a screenshot starts from a finished
    // task. An append that waited for the main event loop would hang here.
    worker->wait();
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--screenshot")) {
      gallery.show();
      // No event loop runs in this mode, so the events already waiting are handled by hand before
      // the window is drawn into the image.
      QCoreApplication::processEvents();
      if (!gallery.grab().save(arguments[1])) {
        std::fprintf(stderr, "kit_gallery: cannot write %s\n", qPrintable(arguments[1]));
        return 1;
      }
      return 0;
    }
    // Reached with anything but the exact two-argument form, so --screenshot without a file name
    // ends with the usage text too.
    if (!arguments.isEmpty()) {
      std::fputs("usage: kit_gallery [--screenshot OUT.png]\n", stderr);
      return 2;
    }
    gallery.show();
    return application.exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kit_gallery: %s\n", error.what());
    return 1;
  }
}
