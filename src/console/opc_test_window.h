// OpcTestWindow "OPCtest": the servers and the links of a processor with the result of connecting each,
// found by a test on client objects of its own while the processor keeps cycling.
#pragma once

#include <QWidget>

#include "views/opc_test.h"

class QLabel;
class QTableWidget;

namespace velmora::console {

class OpcTestWindow : public QWidget {
  Q_OBJECT
 public:
  explicit OpcTestWindow(QWidget* parent = nullptr);

  // Runs the test of the plan on a thread of its own; the grids fill when it ends.
  void StartTest(const views::OpcTestPlan& plan);
  // Fills the grids with a result.
  void ShowResult(const views::OpcTestResult& result);

  QTableWidget* serverGrid() const { return servers_; }
  QTableWidget* linkGrid() const { return links_; }
  bool running() const { return running_; }

 Q_SIGNALS:
  void finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes the window, as in a dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTableWidget* servers_;
  QTableWidget* links_;
  QLabel* state_;
  bool running_ = false;
};

}  // namespace velmora::console
