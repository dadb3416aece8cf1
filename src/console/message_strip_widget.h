// The strip under the pages: a fold arrow, the audit events' tab and "Сообщения" with its unseen count.
#pragma once

#include <QWidget>
#include <cstddef>
#include <vector>

#include "history/message_list.h"
#include "views/frame_snapshot.h"

class QTabWidget;
class QTableView;
class QToolButton;

namespace velmora::console {

class EventListModel;
class MessageListModel;

class MessageStripWidget : public QWidget {
  Q_OBJECT
 public:
  explicit MessageStripWidget(QWidget* parent = nullptr);

  QToolButton* toggle() const { return toggle_; }
  QTabWidget* tabs() const { return tabs_; }
  // The audit events, newest first (the first tab).
  QTableView* events() const { return events_; }
  // The message list, newest last (the second tab).
  QTableView* messages() const { return messages_; }
  MessageListModel* messageModel() const { return message_model_; }

  // Unfolded: the tabs show (folded at start).
  bool isOpen() const;
  void SetOpen(bool open);

  // Takes a frame's new audit events and message lines.
  void Apply(const views::FrameSnapshot& f);
  // Appends the lines (oldest first) and keeps `keep` rows. Lines that arrive while the message list
  // is not in view count as unseen until it is.
  void AddLines(const std::vector<MessageLine>& fresh, std::size_t keep);
  std::size_t unseen() const { return unseen_; }

 private:
  bool MessagesInView() const;
  // Clears the unseen count once the list is in view, and shows the count on the tab and, while the
  // strip is folded, beside the arrow.
  void UpdateCount();

  QToolButton* toggle_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTableView* events_ = nullptr;
  EventListModel* event_model_ = nullptr;
  QTableView* messages_ = nullptr;
  MessageListModel* message_model_ = nullptr;
  std::size_t unseen_ = 0;
  bool follow_ = true;  // the list keeps its newest line in view (until the operator scrolls up)
};

}  // namespace velmora::console
