// The Events page: the event kinds of the target settings and, for the chosen kind,
// the animations with a check mark on those that belong to it. Checking or clearing
// a mark changes the animation's group through the edit commands.
#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QListWidget;

namespace tuvo {

class TfmProject;
struct TTuvoEvent;

class TEventsPage : public QWidget {
  Q_OBJECT
 public:
  TEventsPage(TfmProject& window, QWidget* sheet);

  QListWidget* EventList = nullptr;
  QListWidget* CLBAnimations = nullptr;
  QLabel* PNInfoEvents = nullptr;

  // The event kinds again (after the target settings load).
  void FillEventKinds();
  // The rows of CLBAnimations, one per animation, checked for the selected kind.
  void EventListSelectItem();
  // A row's mark changed: the animation joins the selected kind, or leaves it (for
  // group 3 to group 0, for any other to group 3).
  void CLBAnimationsClickCheck(int row);
  // After a group change: an animation whose name others share exactly takes the
  // count of them after its name, until the name is its own.
  void AfterGroupChange(TTuvoEvent* animation);

 private:
  TfmProject& window_;
  bool filling_ = false;
};

}  // namespace tuvo
