// Walks the pages through engine commands, as a person would click them, and grabs the window.
#include "console/screens.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "console/console_session.h"
#include "console/formAbout.h"
#include "console/xls_screens.h"
#include "views/console_view.h"

namespace velmora::console {
namespace {

QString Save(QWidget& w, const QDir& dir, const QString& name) {
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  return w.grab().save(path, "PNG") ? path : QString();
}

}  // namespace

QStringList CaptureScreens(ConsoleSession& session, const QString& folder) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral("."))) return {};
  QStringList files;
  MainWindow& w = session.window();
  auto keep = [&files](const QString& f) {
    if (!f.isEmpty()) files << f;
  };

  session.RunAndWait([](Station&, views::ConsoleView& v) { v.front = views::Page::FirstSheet; });
  keep(Save(w, dir, QStringLiteral("01-start.png")));

  session.RunAndWait([](Station&, views::ConsoleView& v) {
    v.colourMode = true;
    views::ShowAppOverview(v);
  });
  keep(Save(w, dir, QStringLiteral("02-overview.png")));

  session.RunAndWait([](Station& st, views::ConsoleView& v) {
    const views::NodeTable table = views::BuildNodeTable(st.ctx);
    const int app = views::FindNode(table, kSelApplication, 1, 0, 0);
    if (app >= 0) views::ClickNode(st.ctx, table, app);
    views::ShowSelection(v, st.ctx);
  });
  w.SetStripOpen(true);
  keep(Save(w, dir, QStringLiteral("03-application-messages.png")));
  w.SetStripOpen(false);

  AboutBox about(&w);
  about.show();
  keep(Save(about, dir, QStringLiteral("04-about.png")));
  about.hide();
  files << CaptureImportScreens(session, dir);
  return files;
}

}  // namespace velmora::console
