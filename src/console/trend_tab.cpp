// The trend tab: the selected processor's trends while its page and "Тренды" are in front, none
// otherwise.
#include "console/trend_tab.h"

#include <QStackedWidget>
#include <QTabWidget>

#include "console/snapshot_page.h"
#include "console/trend_view.h"
#include "console/window_state.h"
#include "model/application_record.h"
#include "views/processor_page.h"

namespace velmora::console {

TrendTab::TrendTab(SnapshotPage& proc_page, QStackedWidget& stack, const WindowState& state, QObject* parent)
    : QObject(parent), page_(proc_page), stack_(stack), state_(state) {
  view_ = new TrendView(state_.worker, &page_);
  view_->setObjectName(QStringLiteral("trendsTab"));
  page_.SetTabContent(views::kTrendsTab, view_);
  connect(&page_, &SnapshotPage::currentTabChanged, this, [this](int) { Follow(); });
}

void TrendTab::Follow() {
  std::pair<int, int> wanted{0, 0};
  const views::FrameSnapshotPtr& frame = state_.frame;
  if (frame && frame->view.front == views::Page::ProcRT && stack_.currentWidget() == &page_ &&
      page_.tabs() != nullptr && page_.tabs()->currentIndex() == views::kTrendsTab) {
    const views::NodeEntry* node = state_.SelectedNode();
    if (node && node->kind == kSelProcessor) wanted = {node->app, node->proc};
  }
  if (view_->processor() == wanted) return;
  // Another processor or none: the held page goes first, so only one is ever held.
  view_->Release();
  if (wanted.first > 0) view_->ShowProcessor(wanted.first, wanted.second);
}

}  // namespace velmora::console
