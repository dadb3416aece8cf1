// The console tests' fixture: a console on the example in a fresh folder, started and shown
// offscreen, and a tree click as a person makes it.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>
#include <memory>

#include "console/console_session.h"
#include "console/element_pages.h"
#include "console/node_tree_model.h"

namespace velmora::console::testing {

const QString kExample = QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt");

// A console on the example in a fresh folder, started and shown offscreen; `activate` brings every
// element into service over the first ticks, as velmora-tool run --activate.
struct Console {
  explicit Console(bool administrator, const QString& project = kExample, int interval_ms = 1000,
                   bool activate = false) {
    EngineOptions opts;
    opts.workDir = dir.path().toStdString();
    opts.project = project.toStdString();
    opts.intervalMs = interval_ms;
    opts.activate = activate;
    session = std::make_unique<ConsoleSession>(opts, administrator);
    session->prompts().SetAutomatic(ArchiveChoice::Keep, true);
    session->window().ApproveClose();
    session->window().resize(1280, 800);
    session->window().show();
    session->Start();
    // The first frame comes once the project is open.
    session->RunAndWait([](Station&, views::ConsoleView&) {});
  }
  ~Console() { session->Stop(); }
  MainWindow& w() { return session->window(); }

  QTemporaryDir dir;
  std::unique_ptr<ConsoleSession> session;
};

// Waits until the commands posted so far have run and what they send back has been shown.
inline void Settle(Console& c) {
  c.session->RunAndWait([](Station&, views::ConsoleView&) {});
  QCoreApplication::processEvents();
}

// A double click on a cell as a person makes it: a press selects it, the second click opens.
inline void DoubleClick(QAbstractItemView* view, const QModelIndex& ix) {
  view->scrollTo(ix);
  const QPoint at = view->visualRect(ix).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Clicks the tree node of table entry n as a person would.
inline void ClickEntry(Console& c, int n) {
  QTreeView* tree = c.w().findChild<QTreeView*>(QStringLiteral("structureTree"));
  auto* model = static_cast<NodeTreeModel*>(tree->model());
  const QModelIndex ix = model->IndexOfEntry(n);
  QVERIFY(ix.isValid());
  tree->scrollTo(ix);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(ix).center());
  c.session->RunAndWait([](Station&, views::ConsoleView&) {});
}

// The lab value entry of the economic-function page, found by the names of its fields' box.
inline LabEntryControls LabEntryOf(QObject& window) {
  LabEntryControls c;
  c.box = window.findChild<QWidget*>(QStringLiteral("labEntry"));
  if (c.box == nullptr) return c;
  c.date = c.box->findChild<QDateEdit*>();
  c.time = c.box->findChild<QTimeEdit*>();
  c.value = c.box->findChild<QLineEdit*>();
  c.send = c.box->findChild<QPushButton*>();
  return c;
}

// Selects a node on the engine thread, as a tree click does, and waits for its frame.
inline void SelectNode(Console& c, int kind, int app, int proc, int element) {
  c.session->RunAndWait([=](Station& st, views::ConsoleView& v) {
    const views::NodeTable table = views::BuildNodeTable(st.ctx);
    const int n = views::FindNode(table, kind, app, proc, element);
    if (n < 0) return;
    views::ClickNode(st.ctx, table, n);
    views::ShowSelection(v, st.ctx);
  });
}

// Chooses entry `entry` of a drop-down as a person does: a click opens the list, a click on the
// entry chooses it.
inline void Choose(QComboBox* box, int entry) {
  QTest::mouseClick(box, Qt::LeftButton);
  QAbstractItemView* list = box->view();
  QTRY_VERIFY(list->isVisible());
  // The list ignores a release that comes within a double-click interval of its opening.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  const QModelIndex ix = list->model()->index(entry, box->modelColumn());
  QVERIFY(ix.isValid());
  list->scrollTo(ix);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ix).center());
  QTRY_VERIFY(!list->isVisible());
}

}  // namespace velmora::console::testing
