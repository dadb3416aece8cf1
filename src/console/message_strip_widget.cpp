// The message strip: its fold arrow, the audit events' tab and the message list's tab with its count.
#include "console/message_strip_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "console/event_list_model.h"
#include "console/message_list_model.h"
#include "console/node_icons.h"
#include "console/qt_ports.h"
#include "console/row_copy.h"
#include "views/message_strip.h"

namespace velmora::console {
namespace {

const QColor kArrowColour(59, 91, 122);

// Builds a read-only table with whole-row selection that owns its model, because the model is
// reparented to the table. Each column with a width above 0 is sized to it, the rest keep the
// default, and the last column stretches to fill.
QTableView* StripTable(QAbstractItemModel* model, const std::vector<views::Column>& columns,
                       QWidget* parent) {
  auto* table = new QTableView(parent);
  model->setParent(table);
  table->setModel(model);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(20);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setWordWrap(false);
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (columns[c].width > 0) table->horizontalHeader()->resizeSection(static_cast<int>(c), columns[c].width);
  table->horizontalHeader()->setStretchLastSection(true);
  // The table's fixed height is the strip height; the tab widget's fixed height below adds the tab
  // bar to this same value.
  table->setFixedHeight(views::kMessageStripHeight);
  EnableRowCopy(table);
  return table;
}

}  // namespace

MessageStripWidget::MessageStripWidget(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  toggle_ = new QToolButton(this);
  toggle_->setObjectName(QStringLiteral("stripToggle"));
  toggle_->setIcon(ArrowIcon(Qt::UpArrow, kArrowColour));
  toggle_->setAutoRaise(true);
  toggle_->setToolTip(Q(views::kMessagesTabCaption));
  // `SetOpen` swaps the arrow's direction and refreshes the unseen count, which can then move
  // beside the arrow or off it.
  connect(toggle_, &QToolButton::clicked, this, [this] { SetOpen(!isOpen()); });
  row->addWidget(toggle_, 0, Qt::AlignTop);

  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  event_model_ = new EventListModel;
  events_ = StripTable(event_model_, views::MessageStripColumns(), tabs_);
  events_->setObjectName(QStringLiteral("auditEvents"));
  message_model_ = new MessageListModel;
  messages_ = StripTable(message_model_, views::MessageListColumns(), tabs_);
  tabs_->addTab(events_, Q(views::kEventsTabCaption));
  tabs_->addTab(messages_, Q(views::MessagesTabText(0)));
  // As high as the tab bar and a table, no more (the pages' own hints would leave a blank band).
  tabs_->setFixedHeight(tabs_->tabBar()->sizeHint().height() + views::kMessageStripHeight);
  tabs_->hide();
  // Switching tabs re-checks whether the message list is in view, so making it current clears its
  // unseen count.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { UpdateCount(); });
  // The list follows its newest line while it is scrolled to the end; scrolled up, it stays put.
  QScrollBar* bar = messages_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { follow_ = value >= bar->maximum(); });
  row->addWidget(tabs_, 1);
  row->addStretch(0);  // keeps the arrow at the left while the strip is folded
}

bool MessageStripWidget::isOpen() const { return !tabs_->isHidden(); }

void MessageStripWidget::SetOpen(bool open) {
  tabs_->setVisible(open);
  toggle_->setIcon(ArrowIcon(open ? Qt::DownArrow : Qt::UpArrow, kArrowColour));
  UpdateCount();
}

void MessageStripWidget::Apply(const views::FrameSnapshot& f) {
  event_model_->AddNewest(f.newEvents, f.eventCount);
  AddLines(f.newMessages, f.messageCount);
}

void MessageStripWidget::AddLines(const std::vector<MessageLine>& fresh, std::size_t keep) {
  // Skips the model and the count when there is nothing new and nothing to trim, which is the
  // usual case for a frame without messages.
  if (fresh.empty() && static_cast<std::size_t>(message_model_->rowCount()) <= keep) return;
  message_model_->AddNewest(fresh, keep);
  // Counted here, then zeroed in `UpdateCount` if the list is in fact shown.
  if (!MessagesInView()) unseen_ += fresh.size();
  // The unseen count can't exceed the rows kept: 10 unseen lines with only 6 rows left gives 6.
  unseen_ = std::min(unseen_, static_cast<std::size_t>(message_model_->rowCount()));
  // Scrolls only when lines arrived and the list was already at its end.
  if (follow_ && !fresh.empty()) messages_->scrollToBottom();
  UpdateCount();
}

bool MessageStripWidget::MessagesInView() const { return isOpen() && tabs_->currentWidget() == messages_; }

void MessageStripWidget::UpdateCount() {
  if (MessagesInView()) {
    // Shown at last: its newest lines, once the tab has its size.
    if (unseen_ > 0 && follow_)
      QMetaObject::invokeMethod(messages_, &QAbstractItemView::scrollToBottom, Qt::QueuedConnection);
    unseen_ = 0;
  }
  const QString text = Q(views::MessagesTabText(unseen_));
  // Sets the caption only when its text differs.
  if (tabs_->tabText(1) != text) tabs_->setTabText(1, text);
  // The count sits beside the arrow only while the strip is folded and has unseen lines; otherwise
  // only the icon shows.
  const bool beside_arrow = !isOpen() && unseen_ > 0;
  toggle_->setText(beside_arrow ? text : QString());
  toggle_->setToolButtonStyle(beside_arrow ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

}  // namespace velmora::console
