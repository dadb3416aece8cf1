// Walks the pages through engine commands, as a person would click them, and grabs the window.
#include "console/screens.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>
#include <functional>

#include "console/console_session.h"
#include "console/formAbout.h"
#include "console/trend_view.h"
#include "views/console_view.h"

namespace velmora::console {
namespace {

QString Save(QWidget& w, const QDir& dir, const QString& name) {
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  return w.grab().save(path, "PNG") ? path : QString();
}

// Serves events until `done` holds or the time is up.
template <typename Done>
bool WaitFor(Done done, int timeout_ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeout_ms)
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  return done();
}

// The trend view of the first processor on its own: absolute view, relative view with the second
// curve highlighted, a read-out, the page editor.
void CaptureTrends(ConsoleSession& session, const QDir& dir,
                   const std::function<void(const QString&)>& keep) {
  QWidget host;
  host.setWindowTitle(QStringLiteral("Тренды"));
  host.resize(1600, 900);
  auto* view = new TrendView(&session.worker(), &host);
  view->setGeometry(host.rect());
  host.show();
  int full = 0;
  QObject::connect(view, &TrendView::pageDrawn, view, [&full](bool f) { full += f ? 1 : 0; });
  view->ShowProcessor(1, 1);
  if (!WaitFor([&] { return full >= 1; })) return;
  keep(Save(host, dir, QStringLiteral("05-trends-absolute.png")));

  view->button(QStringLiteral("relative"))->click();
  WaitFor([&] { return full >= 2; });
  QTableView* grid = view->legendGrid();
  if (grid->model()->rowCount() >= 2) {
    const quint64 before = view->received();
    Q_EMIT grid->clicked(grid->model()->index(1, 1));
    WaitFor([&] { return view->received() > before; }, 3000);
  }
  keep(Save(host, dir, QStringLiteral("06-trends-relative.png")));

  const views::PlotRect plot = view->plot()->Plot();
  const QPoint at(plot.left + (plot.right - plot.left) * 2 / 3, plot.top + (plot.bottom - plot.top) / 3);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), view->plot()->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->plot(), &click);
  keep(Save(host, dir, QStringLiteral("07-trends-readout.png")));

  QDialog* editor = nullptr;
  QObject::connect(view, &TrendView::pageEditorOpened, view, [&editor](QDialog* d) { editor = d; });
  view->OpenPageEditor();
  if (WaitFor([&] { return editor != nullptr; })) {
    keep(Save(*editor, dir, QStringLiteral("08-trends-page-editor.png")));
    editor->reject();
  }
}

}  // namespace

QStringList CaptureScreens(ConsoleSession& session, const QString& folder) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral("."))) return {};
  QStringList files;
  MainWindow& w = session.window();
  std::function<void(const QString&)> keep = [&files](const QString& f) {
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

  CaptureTrends(session, dir, keep);
  return files;
}

}  // namespace velmora::console
