// The console tests' fixture: a console on the example in a fresh folder, started and shown
// offscreen, and a tree click as a person makes it.
#pragma once

#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "console/console_session.h"
#include "console/node_tree_model.h"

namespace velmora::console::testing {

const QString kExample = QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt");

// A console on the example in a fresh folder, started and shown offscreen.
struct Console {
  explicit Console(bool administrator, const QString& project = kExample, int interval_ms = 1000) {
    EngineOptions opts;
    opts.workDir = dir.path().toStdString();
    opts.project = project.toStdString();
    opts.intervalMs = interval_ms;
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

// Clicks the tree node of table entry n as a person would.
inline void ClickEntry(Console& c, int n) {
  QTreeView* tree = c.w().tree();
  auto* model = static_cast<NodeTreeModel*>(tree->model());
  const QModelIndex ix = model->IndexOfEntry(n);
  QVERIFY(ix.isValid());
  tree->scrollTo(ix);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(ix).center());
  c.session->RunAndWait([](Station&, views::ConsoleView&) {});
}

}  // namespace velmora::console::testing
