// The main window's trend tab: the selected processor's trends while its page and "Тренды" are in front, none
// otherwise.
#include <QStackedWidget>
#include <QTabWidget>

#include "console/main_window.h"
#include "console/snapshot_page.h"
#include "console/trend_view.h"
#include "views/processor_page.h"

namespace velmora::console {

void MainWindow::SetUpTrends() {
  SnapshotPage* page = pages_[views::Page::ProcRT];
  trends_ = new TrendView(worker_, page);
  trends_->setObjectName(QStringLiteral("trendsTab"));
  page->SetTabContent(views::kTrendsTab, trends_);
  connect(page, &SnapshotPage::currentTabChanged, this, [this](int) { FollowTrends(); });
}

void MainWindow::FollowTrends() {
  if (trends_ == nullptr) return;
  std::pair<int, int> wanted{0, 0};
  SnapshotPage* page = pages_[views::Page::ProcRT];
  if (frame_ && frame_->view.front == views::Page::ProcRT && stack_->currentWidget() == page &&
      page->tabs() != nullptr && page->tabs()->currentIndex() == views::kTrendsTab &&
      frame_->selectedNode >= 0 && static_cast<std::size_t>(frame_->selectedNode) < frame_->nodes.size()) {
    const views::NodeEntry& node = frame_->nodes[static_cast<std::size_t>(frame_->selectedNode)];
    if (node.kind == kSelProcessor) wanted = {node.app, node.proc};
  }
  if (trends_->processor() == wanted) return;
  // Another processor or none: the held page goes first, so only one is ever held.
  trends_->Release();
  if (wanted.first > 0) trends_->ShowProcessor(wanted.first, wanted.second);
}

}  // namespace velmora::console
