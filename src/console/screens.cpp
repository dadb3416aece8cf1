// Walks the pages through engine commands, as a person would click them, and grabs the window.
#include "console/screens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <functional>

#include "console/about_box.h"
#include "console/archive_compare_dialog_widget.h"
#include "console/archive_export_dialog_widget.h"
#include "console/cell_editors.h"
#include "console/console_session.h"
#include "console/grid_model.h"
#include "console/main_window.h"
#include "console/screens_dialogs.h"
#include "console/screens_health.h"
#include "console/screens_import.h"
#include "console/screens_messages.h"
#include "console/snapshot_page.h"
#include "console/trend_view.h"
#include "history/archive_takeover.h"
#include "model/coded_values.h"
#include "views/console_view.h"
#include "views/move_plan_view.h"
#include "views/processor_page.h"
#include "views/varset_page.h"

namespace velmora::console {
namespace {

QString Save(QWidget& w, const QDir& dir, const QString& name) {
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  return w.grab().save(path, "PNG") ? path : QString();
}

// Selects the tree node (kind, app, proc, element) and shows its page.
void Select(ConsoleSession& session, int kind, int app, int proc, int element) {
  session.RunAndWait([=](Station& st, views::ConsoleView& v) {
    const views::NodeTable table = views::BuildNodeTable(st.ctx);
    const int n = views::FindNode(table, kind, app, proc, element);
    if (n < 0) return;
    views::ClickNode(st.ctx, table, n);
    views::ShowSelection(v, st.ctx);
  });
}

void ShowTab(MainWindow& w, views::Page page, int tab) {
  if (SnapshotPage* p = FindPage(w, page))
    if (p->tabs()) p->tabs()->setCurrentIndex(tab);
  QApplication::processEvents();
}

// The first economic function of processor 1 whose output is (or is not) a Lab variable; 0 for none.
int FindEF(ConsoleSession& session, bool lab) {
  int found = 0;
  session.RunAndWait([&found, lab](Station& st, views::ConsoleView&) {
    const TApp* app = st.ctx.apps.find(1);
    const TProcessor* proc = app ? app->processors.find(1) : nullptr;
    if (!proc) return;
    for (int n = proc->EFN(); n >= 1; --n) {
      const TVar* out = proc->vars.find(proc->efs[n].outputID);
      if ((out && out->io == kKindLab) == lab) found = n;
    }
  });
  return found;
}

// Selects the cell of grid `grid`, data row `row`, under the column headed `column`, as a click does:
// the editor of that cell opens over it. Whether one opened.
bool OpenEditor(SnapshotPage& page, int grid, int row, const QString& column) {
  QTableView* table = page.Table(grid);
  GridModel* model = page.Model(grid);
  if (!table || !model || row >= model->rowCount()) return false;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == column) {
      table->setFocus();
      table->setCurrentIndex(model->index(row, c));
      QApplication::processEvents();
      return page.Editors(grid)->IsOpen();
    }
  return false;
}

// The in-grid editors of the first variable set's MV grid, each open over its cell: the requested-
// mode drop-down with its list unfolded (the tree folded, so the row shows whole), and the number
// editor on "HL" with a number typed.
void CaptureEditors(MainWindow& w, const QDir& dir, QStringList& files) {
  SnapshotPage* page = FindPage(w, views::Page::VarSetRT);
  CellEditors* editors = page ? page->Editors(views::kMVGrid) : nullptr;
  if (!editors) return;
  w.SetTreeOpen(false);
  QApplication::processEvents();  // the grid takes the width before the cell is chosen
  if (OpenEditor(*page, views::kMVGrid, 0, QStringLiteral("Запрашиваемый режим"))) {
    QComboBox* list = editors->list();
    list->showPopup();
    QApplication::processEvents();
    // The unfolded list is a window of its own, which the small offscreen screen pushes aside:
    // drawn where a screen of the window's size shows it, under the drop-down.
    QPixmap shot = w.grab();
    QPainter painter(&shot);
    painter.drawPixmap(list->mapTo(&w, QPoint(0, list->height())), list->view()->window()->grab());
    painter.end();
    const QString path = dir.filePath(QStringLiteral("22-grid-dropdown.png"));
    if (shot.save(path, "PNG")) files << path;
    list->hidePopup();
    editors->Close();
  }
  w.SetTreeOpen(true);
  page->Table(views::kMVGrid)->horizontalScrollBar()->setValue(0);
  QApplication::processEvents();
  if (OpenEditor(*page, views::kMVGrid, 0, QStringLiteral("HL"))) {
    editors->number()->setText(QStringLiteral("12,5"));
    const QString f = Save(w, dir, QStringLiteral("23-number-editor.png"));
    if (!f.isEmpty()) files << f;
    editors->Close();
  }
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

// Shows `tab` of the processor page; for the trend tab, waits until the chart has its page.
void ShowProcessorTab(MainWindow& w, int tab) {
  TrendView* view = w.findChild<TrendView*>(QStringLiteral("trendsTab"));
  bool drawn = false;
  const QMetaObject::Connection c =
      QObject::connect(view, &TrendView::pageDrawn, view, [&drawn](bool full) { drawn = drawn || full; });
  ShowTab(w, views::Page::ProcRT, tab);
  if (tab == views::kTrendsTab) WaitFor([&] { return drawn; });
  QObject::disconnect(c);
}

// Sends a mouse event of `button` at `at` to `w`.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, const QPoint& at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The zoom rectangle dragged down-right over the upper middle of the chart (where the example's
// curves settle), then the chart zoomed into it; the reverse drag gives the automatic view back.
void CaptureZoom(MainWindow& w, TrendView* view, const QDir& dir,
                 const std::function<void(const QString&)>& keep) {
  TrendPlot* plot = view->plot();
  const views::PlotRect r = plot->Plot();
  const QPoint from(r.left + (r.right - r.left) * 25 / 100, r.top + (r.bottom - r.top) * 15 / 100);
  const QPoint to(r.left + (r.right - r.left) * 60 / 100, r.top + (r.bottom - r.top) * 45 / 100);
  SendMouse(plot, QEvent::MouseButtonPress, Qt::LeftButton, from);
  SendMouse(plot, QEvent::MouseMove, Qt::LeftButton, (from + to) / 2);
  SendMouse(plot, QEvent::MouseMove, Qt::LeftButton, to);
  keep(Save(w, dir, QStringLiteral("64-trends-zoom-rectangle.png")));
  SendMouse(plot, QEvent::MouseButtonRelease, Qt::LeftButton, to);
  keep(Save(w, dir, QStringLiteral("65-trends-zoomed.png")));
  SendMouse(plot, QEvent::MouseButtonPress, Qt::LeftButton, to);
  SendMouse(plot, QEvent::MouseMove, Qt::LeftButton, from);
  SendMouse(plot, QEvent::MouseButtonRelease, Qt::LeftButton, from);
}

// The trend tab of the first processor in the window: absolute view, relative view with the
// second curve highlighted, a read-out, the page editor; back in the absolute view, the zoom
// rectangle and the zoomed chart.
void CaptureTrends(ConsoleSession& session, const QDir& dir,
                   const std::function<void(const QString&)>& keep) {
  MainWindow& w = session.window();
  Select(session, kSelProcessor, 1, 1, 0);
  ShowProcessorTab(w, views::kTrendsTab);
  TrendView* view = w.findChild<TrendView*>(QStringLiteral("trendsTab"));
  keep(Save(w, dir, QStringLiteral("60-trends-absolute.png")));

  int full = 0;
  QObject::connect(view, &TrendView::pageDrawn, &w, [&full](bool f) { full += f ? 1 : 0; });
  view->button(QStringLiteral("relative"))->click();
  WaitFor([&] { return full >= 1; });
  QTableView* grid = view->legendGrid();
  if (grid->model()->rowCount() >= 2) {
    const quint64 before = view->received();
    Q_EMIT grid->clicked(grid->model()->index(1, 1));
    WaitFor([&] { return view->received() > before; }, 3000);
  }
  keep(Save(w, dir, QStringLiteral("61-trends-relative.png")));

  const views::PlotRect plot = view->plot()->Plot();
  const QPoint at(plot.left + (plot.right - plot.left) * 2 / 3, plot.top + (plot.bottom - plot.top) / 3);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), view->plot()->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->plot(), &click);
  keep(Save(w, dir, QStringLiteral("62-trends-readout.png")));

  QDialog* editor = nullptr;
  QObject::connect(view, &TrendView::pageEditorOpened, &w, [&editor](QDialog* d) { editor = d; });
  view->OpenPageEditor();
  if (WaitFor([&] { return editor != nullptr; })) {
    keep(Save(*editor, dir, QStringLiteral("63-trends-page-editor.png")));
    editor->reject();
  }
  // Back to the absolute view and the first tab, as the run found them.
  full = 0;
  view->button(QStringLiteral("absolute"))->click();
  WaitFor([&] { return full >= 1; }, 3000);
  CaptureZoom(w, view, dir, keep);
  QObject::disconnect(view, &TrendView::pageDrawn, &w, nullptr);
  QObject::disconnect(view, &TrendView::pageEditorOpened, &w, nullptr);
  ShowTab(w, views::Page::ProcRT, views::kSetsTab);
}

// The "Прогноз" tab of processor 1 some forty cycles after a switch to ControlMode 3; its mode is put
// back afterwards.
void CaptureMovePlan(ConsoleSession& session, MainWindow& w, const QDir& dir,
                     const std::function<void(const QString&)>& keep) {
  int before = -1;
  session.RunAndWait([&before](Station& st, views::ConsoleView&) {
    if (st.ctx.AppN() < 1 || st.ctx.apps[1].ProcN() < 1) return;
    TApp& app = st.ctx.apps[1];
    TProcessor& proc = app.proc(1);
    before = proc.ControlMode;
    views::ApplyControlMode(st.ctx, app, proc, 3, views::Role::Administrator, &st.log);
    for (int t = 0; t < 240; ++t) st.Tick();
  });
  if (before < 0) return;
  ShowProcessorTab(w, views::kPlanTab);
  keep(Save(w, dir, QStringLiteral("26-processor-plan.png")));
  session.RunAndWait([before](Station& st, views::ConsoleView&) {
    TApp& app = st.ctx.apps[1];
    views::ApplyControlMode(st.ctx, app, app.proc(1), before, views::Role::Administrator, &st.log);
  });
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

  Select(session, kSelApplication, 1, 0, 0);
  w.SetStripOpen(true);
  keep(Save(w, dir, QStringLiteral("03-application-messages.png")));
  w.SetStripOpen(false);

  AboutBox about(&w);
  about.show();
  keep(Save(about, dir, QStringLiteral("04-about.png")));
  about.hide();

  // The processor page, tab by tab.
  Select(session, kSelProcessor, 1, 1, 0);
  const char* const proc_tabs[] = {"05-processor-sets.png",        "06-processor-inferentials.png",
                                   "07-processor-model.png",       "08-processor-diagnostics.png",
                                   "09-processor-watchdogs.png",   "10-processor-trends.png"};
  for (int t = views::kSetsTab; t <= views::kTrendsTab; ++t) {
    ShowProcessorTab(w, t);
    keep(Save(w, dir, QString::fromUtf8(proc_tabs[t])));
  }
  CaptureMovePlan(session, w, dir, keep);
  ShowTab(w, views::Page::ProcRT, views::kSetsTab);

  // The variable-set page: both tabs, each in both parameter groups.
  Select(session, kSelVarSet, 1, 1, 1);
  const char* const set_shots[2][2] = {{"11-varset-control-control.png", "12-varset-control-tuning.png"},
                                       {"13-varset-calc-control.png", "14-varset-calc-tuning.png"}};
  for (int tab = 0; tab < 2; ++tab) {
    ShowTab(w, views::Page::VarSetRT, tab);
    for (int group = 0; group < 2; ++group) {
      session.RunAndWait([tab, group](Station&, views::ConsoleView& v) {
        v.paramGroup[static_cast<std::size_t>(tab)] = group;
      });
      keep(Save(w, dir, QString::fromUtf8(set_shots[tab][group])));
    }
  }
  session.RunAndWait([](Station&, views::ConsoleView& v) { v.paramGroup = {0, 0}; });
  ShowTab(w, views::Page::VarSetRT, 0);
  CaptureEditors(w, dir, files);

  // The economic functions: one with a Lab output (its three tabs, the history shown), one without.
  if (const int lab = FindEF(session, true)) {
    Select(session, kSelEF, 1, 1, lab);
    keep(Save(w, dir, QStringLiteral("15-ef-lab-parameters.png")));
    ShowTab(w, views::Page::EstSheet, 1);
    keep(Save(w, dir, QStringLiteral("16-ef-lab-model.png")));
    ShowTab(w, views::Page::EstSheet, 2);
    session.RunAndWait([](Station& st, views::ConsoleView& v) {
      try {
        views::ShowLabHistory(v, st.ctx, st.clock.now(), views::kDefaultLabPeriod);
      } catch (const std::exception&) {
      }
    });
    keep(Save(w, dir, QStringLiteral("17-ef-lab-history.png")));
    ShowTab(w, views::Page::EstSheet, 0);
  }
  if (const int ef = FindEF(session, false)) {
    Select(session, kSelEF, 1, 1, ef);
    keep(Save(w, dir, QStringLiteral("18-ef-parameters.png")));
  }

  // The OPC view of processor 1.
  Select(session, kSelProcessor, 1, 1, 0);
  session.RunAndWait([](Station& st, views::ConsoleView& v) { views::ShowOPCView(v, st.ctx); });
  keep(Save(w, dir, QStringLiteral("19-opc-view.png")));

  // A CV's property page and a model cell's editor, opened by double clicks.
  Select(session, kSelVarSet, 1, 1, 1);
  w.OnRowDoubleClicked(views::kCVGrid, 0);
  session.RunAndWait([](Station&, views::ConsoleView&) {});
  keep(Save(w, dir, QStringLiteral("55-window-property-page.png")));
  Select(session, kSelProcessor, 1, 1, 0);
  ShowTab(w, views::Page::ProcRT, views::kModelTab);
  w.OnMatrixDoubleClicked(1, 1);
  session.RunAndWait([](Station&, views::ConsoleView&) {});
  keep(Save(w, dir, QStringLiteral("56-window-cell-editor.png")));
  Select(session, kSelProcessor, 1, 1, 0);
  ShowTab(w, views::Page::ProcRT, views::kSetsTab);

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
  ArchiveCompareDialogWidget compare(processor, question, &w);
  compare.show();
  keep(Save(compare, dir, QStringLiteral("20-archive-comparison.png")));
  compare.hide();

  ArchiveExportDialogWidget filter(&w);
  filter.maskEdit()->setText(QStringLiteral("/home/operator/masks/column.txt"));
  filter.periodBox()->setChecked(true);
  filter.show();
  keep(Save(filter, dir, QStringLiteral("21-archive-export.png")));
  filter.hide();
  files << CaptureDialogScreens(session, folder);
  files << CaptureImportScreens(session, dir);
  files << CaptureHealthScreens(session, dir);
  CaptureTrends(session, dir, keep);
  std::filesystem::path project;
  session.RunAndWait([&project](Station& st, views::ConsoleView&) {
    if (const TApp* app = st.ctx.apps.find(1)) project = app->FilePath;
  });
  if (!project.empty()) files << CaptureMessageScreens(project, dir);
  return files;
}

}  // namespace velmora::console
