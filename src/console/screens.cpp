// Walks the pages through engine commands, as a person would click them, and grabs the window.
#include "console/screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include "console/console_session.h"
#include "console/form13.h"
#include "console/form8.h"
#include "console/formAbout.h"
#include "console/screens_dialogs.h"
#include "history/UnitArchive.h"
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

  // The archive comparison of processor 1 of the first application, as loading its archive asks.
  ArchiveQuestion question;
  QString processor;
  session.RunAndWait([&](Station& st, views::ConsoleView&) {
    if (st.ctx.AppN() < 1 || st.ctx.apps[1].ProcN() < 1) return;
    TProcessor& proc = st.ctx.apps[1].proc(1);
    const ArchiveComparison c = CompareArchive(proc.archive, proc.archive.archName);
    question = {ComparisonGrid(c), ComparisonText(c)};
    processor = QString::fromStdString(proc.name);
  });
  TForm8 compare(processor, question, &w);
  compare.show();
  keep(Save(compare, dir, QStringLiteral("20-archive-comparison.png")));
  compare.hide();

  TForm13 filter(&w);
  filter.maskEdit()->setText(QStringLiteral("/home/operator/masks/column.txt"));
  filter.periodBox()->setChecked(true);
  filter.show();
  keep(Save(filter, dir, QStringLiteral("21-archive-export.png")));
  filter.hide();
  files << CaptureDialogScreens(session, folder);
  return files;
}

}  // namespace velmora::console
