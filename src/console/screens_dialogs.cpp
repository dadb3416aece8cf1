// Pictures of the detail views and dialogs, each filled from the running station.
#include "console/screens_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include "console/console_session.h"
#include "console/ef_term_dialog_widget.h"
#include "console/link_dialog_widget.h"
#include "console/model_cell_editor_widget.h"
#include "console/model_matrix_view.h"
#include "console/mv_watchdog_dialog_widget.h"
#include "console/opc_test_window.h"
#include "console/priority_dialog_widget.h"
#include "console/processor_watchdog_dialog_widget.h"
#include "console/property_page_widget.h"
#include "console/server_dialog_widget.h"
#include "engine/station.h"
#include "views/dialog_commands.h"

namespace velmora::console {
namespace {

// Shows the widget, lets pending events run so layout and painting settle, then grabs it to
// dir/name as PNG and hides it again. Returns the path, or an empty string when saving fails,
// which keep() then drops.
QString Save(QWidget& w, const QDir& dir, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  const bool ok = w.grab().save(path, "PNG");
  w.hide();
  return ok ? path : QString();
}

// Null when application 1 or its processors are missing. Otherwise the first processor named
// "Column" wins, else processor 1, with the containers indexed from 1.
TProcessor* Shown(Station& st) {
  if (st.ctx.AppN() < 1 || st.ctx.apps[1].ProcN() < 1) return nullptr;
  for (TProcessor& p : st.ctx.apps[1].processors)
    if (p.name == "Column") return &p;
  return &st.ctx.apps[1].proc(1);
}

// Everything the pictures show, taken on the engine thread in one go.
struct Material {
  bool ok = false;
  views::PropertyPage page;
  views::ModelMatrix matrix;
  views::CellEditor cell;
  views::PriorityDialog priority;
  bool hasTerm = false;
  views::TermDialog term;
  bool hasServer = false;
  views::ServerDialog server;
  bool hasLink = false;
  views::LinkDialog link;
  views::ProcessorWatchdogDialog watchdog;
  bool hasMVWatchdog = false;
  views::MVWatchdogDialog mvWatchdog;
  views::OpcTestPlan plan;
};

Material Take(Station& st) {
  Material m;
  TProcessor* proc = Shown(st);
  if (!proc) return m;
  const TVar* cv = nullptr;
  // The last Lab CV can never replace an earlier Lab one, so the first Lab CV wins, else the first
  // CV. For example, with CVs A (not Lab), B (Lab) and C (Lab), cv becomes A, then B, and stays B.
  for (const TVar& v : proc->vars)
    if (v.role == kCV && (!cv || (v.io == kKindLab && cv->io != kKindLab))) cv = &v;
  if (!cv && proc->PVN() > 0) cv = &proc->var(1);
  // Without any variable m.ok stays false, and CaptureDialogScreens saves nothing.
  if (!cv) return m;
  m.page = views::BuildPropertyPage(nullptr, *cv, views::Role::Administrator);
  m.matrix = views::BuildModelMatrix(*proc, 1);
  // The cell editor opens on cell (1,1) of model 1. The priority dialog opens for the variable of
  // column 1 of tuning 1, so both need at least one input and one output.
  if (m.matrix.inputs > 0 && m.matrix.outputs > 0) {
    m.cell = views::OpenCellEditor(*proc, 1, 1, 1);
    const TTuning& t = proc->models[1];
    m.priority = views::OpenPriorityDialog(*proc, proc->var(ColVar(t, 1)), true);
  }
  // Only the first economic function with at least one PV gets a term dialog; hasTerm stops the
  // later ones.
  for (const TEF& ef : proc->efs)
    if (!m.hasTerm && ef.PVNum() > 0) {
      m.term = views::OpenTermDialog(*proc, ef, 1);
      m.hasTerm = true;
    }
  // Server 1, link 1 and MV watchdog 1 are opened only when they exist. The has-flags tell the
  // capture which pictures to skip.
  if (proc->ServerN() > 0) {
    m.server = views::OpenServerDialog(*proc, 1);
    m.hasServer = true;
  }
  if (proc->LinkN() > 0) {
    m.link = views::OpenLinkDialog(st.ctx.apps[1], *proc, 1);
    m.hasLink = true;
  }
  m.watchdog = views::OpenProcessorWatchdog(*proc);
  if (proc->WDNum() > 0) {
    m.mvWatchdog = views::OpenMVWatchdog(*proc, 1);
    m.hasMVWatchdog = true;
  }
  m.plan = views::PlanOpcTest(st.ctx.apps[1], *proc);
  m.ok = true;
  return m;
}

}  // namespace

QStringList CaptureDialogScreens(ConsoleSession& session, const QString& folder) {
  QDir dir(folder);
  QStringList files;
  auto keep = [&files](const QString& f) {
    if (!f.isEmpty()) files << f;
  };
  Material m;
  // Everything is read on the engine thread in one RunAndWait call. After it, the widgets work
  // only from what Take put into m and never touch the station.
  session.RunAndWait([&](Station& st, views::ConsoleView&) { m = Take(st); });
  if (!m.ok) return files;

  PropertyPageWidget page;
  page.resize(1400, 900);
  page.ShowPage(m.page);
  keep(Save(page, dir, QStringLiteral("40-property-page.png")));

  ModelMatrixView matrix;
  matrix.resize(620, 520);
  matrix.ShowMatrix(m.matrix);
  keep(Save(matrix, dir, QStringLiteral("41-model-matrix.png")));

  if (m.matrix.inputs > 0) {
    struct Shot {
      views::LinkKind kind;
      bool kFunction;
      const char* file;
    };
    const Shot shots[] = {{views::LinkKind::Equality, false, "42-cell-equality.png"},
                          {views::LinkKind::Linear, false, "43-cell-linear.png"},
                          {views::LinkKind::Algebraic, false, "44-cell-algebraic.png"},
                          {views::LinkKind::Transfer, false, "45-cell-transfer.png"},
                          {views::LinkKind::Transfer, true, "46-cell-transfer-kfunction.png"},
                          {views::LinkKind::None, false, "47-cell-none.png"}};
    for (const Shot& s : shots) {
      // Each shot starts again from the editor data of cell (1,1), so fields set for one link kind
      // do not carry into the next. With an input named X, Algebraic shows "0,5*X+1" with a
      // passing check result, and the K-function transfer shows "0,2*X".
      views::CellEditor e = m.cell;
      e.kind = s.kind;
      if (s.kind == views::LinkKind::Linear) e.c = "0,5";
      if (s.kind == views::LinkKind::Algebraic) {
        e.expression = "0,5*" + e.inputName + "+1";
        e.checkResult = "Проверка OK!";
      }
      if (s.kFunction) {
        e.kFunction = true;
        e.expression = "0,2*" + e.inputName;
      }
      // A new editor widget per shot, destroyed at the end of each pass.
      ModelCellEditorWidget editor;
      editor.resize(980, 520);
      editor.ShowEditor(e);
      keep(Save(editor, dir, QString::fromLatin1(s.file)));
    }
    PriorityDialogWidget priority(m.priority);
    keep(Save(priority, dir, QStringLiteral("48-priority.png")));
  }
  if (m.hasTerm) {
    EfTermDialogWidget term(m.term);
    keep(Save(term, dir, QStringLiteral("49-term.png")));
  }
  if (m.hasServer) {
    ServerDialogWidget server(m.server);
    keep(Save(server, dir, QStringLiteral("50-server.png")));
  }
  if (m.hasLink) {
    LinkDialogWidget link(m.link, nullptr);
    keep(Save(link, dir, QStringLiteral("51-link.png")));
  }
  ProcessorWatchdogDialogWidget watchdog(m.watchdog);
  keep(Save(watchdog, dir, QStringLiteral("52-watchdog-processor.png")));
  if (m.hasMVWatchdog) {
    MvWatchdogDialogWidget mv(m.mvWatchdog);
    keep(Save(mv, dir, QStringLiteral("53-watchdog-mv.png")));
  }
  // The OPC test runs on its own. The loop pumps events in 50 ms slices until finished fires or 20
  // seconds pass. The picture is saved either way, so a test that never ends still yields
  // 54-opc-test.png in the state it reached.
  OpcTestWindow test;
  bool done = false;
  QObject::connect(&test, &OpcTestWindow::finished, &test, [&done] { done = true; });
  test.StartTest(m.plan);
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  keep(Save(test, dir, QStringLiteral("54-opc-test.png")));
  return files;
}

}  // namespace velmora::console
