// The read-failure pictures: a failing measurement's row with its hint, and the processor header.
#include "console/screens_health.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>

#include "console/console_session.h"
#include "console/main_window.h"
#include "console/snapshot_page.h"
#include "engine/station.h"
#include "views/varset_page.h"

namespace velmora::console {
namespace {

// Sets the failed reads of the first CV of set 1 of processor 1; its name, empty when there is none.
std::string SetFailedReads(ConsoleSession& session, int reads) {
  std::string name;
  session.RunAndWait([&name, reads](Station& st, views::ConsoleView&) {
    if (st.ctx.AppN() < 1 || st.ctx.apps[1].ProcN() < 1) return;
    TProcessor& proc = st.ctx.apps[1].proc(1);
    if (proc.VSN() < 1 || proc.varsets[1].CV.empty()) return;
    TVar* var = proc.vars.find(proc.varsets[1].CV.front());
    if (!var) return;
    var->BadReadCount = reads;
    var->HealthStatus = reads == 0;
    name = var->name;
  });
  return name;
}

void Select(ConsoleSession& session, int kind, int element) {
  session.RunAndWait([=](Station& st, views::ConsoleView& v) {
    const views::NodeTable table = views::BuildNodeTable(st.ctx);
    const int n = views::FindNode(table, kind, 1, 1, element);
    if (n < 0) return;
    views::ClickNode(st.ctx, table, n);
    views::ShowSelection(v, st.ctx);
  });
  QApplication::processEvents();
}

// The visible tooltip window; null when none shows.
QWidget* ShownToolTip() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

QStringList CaptureHealthScreens(ConsoleSession& session, const QDir& dir) {
  QStringList files;
  MainWindow& w = session.window();
  const std::string name = SetFailedReads(session, 7);
  if (name.empty()) return files;
  Select(session, kSelVarSet, 1);
  SnapshotPage* page = FrontPage(w);
  if (page && page->tabs()) page->tabs()->setCurrentIndex(0);
  QApplication::processEvents();
  QTableView* cvs = page ? page->Table(views::kCVGrid) : nullptr;
  if (cvs && cvs->model()->rowCount() > 0) {
    const QModelIndex first = cvs->model()->index(0, 0);
    cvs->scrollTo(first);
    const QRect cell = cvs->visualRect(first);
    // The hint as the pointer resting on the cell brings it up.
    QHelpEvent help(QEvent::ToolTip, cell.center(), cvs->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(cvs->viewport(), &help);
    QApplication::processEvents();
    QPixmap shot = w.grab();
    // The tooltip is a window of its own, which the small offscreen screen pushes aside: drawn where
    // a screen of the window's size shows it, under the pointer.
    if (QWidget* tip = ShownToolTip()) {
      QPainter painter(&shot);
      painter.drawPixmap(cvs->viewport()->mapTo(&w, cell.center() + QPoint(12, 18)), tip->grab());
    }
    const QString path = dir.filePath(QStringLiteral("57-read-failure-row.png"));
    if (shot.save(path, "PNG")) files << path;
    QToolTip::hideText();
  }
  Select(session, kSelProcessor, 0);
  QApplication::processEvents();
  const QString path = dir.filePath(QStringLiteral("58-read-failure-header.png"));
  if (w.grab().save(path, "PNG")) files << path;
  SetFailedReads(session, 0);
  return files;
}

}  // namespace velmora::console
