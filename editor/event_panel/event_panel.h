// TfmPNEvent: the event panel at the bottom of the project window. On the left the
// current animation's properties, movement and start position and its event-to-script
// table, in roll-out sections; on the right the animation's frame thumbnails under a
// tool bar of frame commands. The panel changes nothing itself: every user edit goes
// out through OnPropertyChange (the project window turns it into an edit command),
// and filling the controls from the model sends nothing.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/thumbnail_grid.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace tuvo {

class TKPFPlugins;
class TRollOut;
class TRVThumbnail;
struct TTuvoEvent;
class TTuvoScript;

// A control's number for the project window's handler (the form's Tag), -1 when unset.
int ControlTag(const QObject* control);
void SetControlTag(QObject* control, int tag);

// An edit with a button at its right ("..."), for the movement and the position.
class TButtonEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TButtonEdit(QWidget* parent = nullptr);
  QLineEdit* Edit() const { return edit_; }
  QToolButton* Button() const { return button_; }
  QString Text() const;
  void SetText(const QString& text);

 private:
  QLineEdit* edit_ = nullptr;
  QToolButton* button_ = nullptr;
};

// Stands for the cursor button's picture-file dialog: the project window reads the
// chosen file from it.
class TPictureFileChoice : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  QString FileName;
};

class TfmPNEvent : public QWidget {
  Q_OBJECT
 public:
  explicit TfmPNEvent(QWidget* parent = nullptr);
  ~TfmPNEvent() override;

  // True while the panel fills its controls: their change events send nothing then.
  bool Updating = false;
  std::shared_ptr<const TKPFPlugins> Plugins;
  TTuvoEvent* Animation = nullptr;

  std::function<TTuvoScript*(int32_t Id)> OnGetScript;
  // An empty entry, then every script name.
  std::function<void(std::vector<std::string>& Names)> OnGetScriptList;
  std::function<void(TButtonEdit* Edit)> OnEditMovement;
  std::function<void(TButtonEdit* Edit)> OnEditPosition;
  // The "..." button of the event table; its Tag is the table's row.
  std::function<void(QObject* Sender)> OnEditEventScript;
  std::function<void(QObject* Sender)> OnPropertyChange;
  std::function<void(int32_t FrameIndex, TRVThumbnailItem* Item)> OnFrameSelect;

  // Shows one animation; null hides PNMain.
  void ShowAnimation(TTuvoEvent* animation);
  // Rebuilds the frame thumbnails of the shown animation, keeping the selection.
  void RefreshThumbnails();
  void SetPlugins(std::shared_ptr<const TKPFPlugins> plugins);
  // The cursor list: "Add (32x32)..", "Default", then "1".."n" with the images.
  void FillCursorCombo(const std::vector<QImage>& images);
  // Selects a cursor list entry and shows the buttons that go with it; sends nothing.
  void SelectCursorEntry(int entry);
  // Selects a frame's thumbnail (the current frame changed elsewhere); sends nothing.
  void SelectFrameThumbnail(int32_t index);

  TRVThumbnailGrid& FrameGrid() { return frameGrid_; }
  TRVThumbnail* FrameThumbnails() const { return frameThumbnails_; }

  // Controls, by their form names.
  QWidget* PNMain = nullptr;
  QWidget* PNEvent = nullptr;
  QWidget* PNImages = nullptr;
  QToolBar* FrameToolBar = nullptr;
  TRollOut* JVROProperties = nullptr;
  TRollOut* JVROMovement = nullptr;
  TRollOut* JVROEvents = nullptr;
  QLineEdit* pneedID = nullptr;
  QComboBox* pneCBEvents = nullptr;
  QSpinBox* pneedLoop = nullptr;
  QCheckBox* cbunlimited = nullptr;
  QSpinBox* pneedAlpha = nullptr;
  QComboBox* pneCBCursorImage = nullptr;
  QToolButton* SBBrowseCursor = nullptr;
  QToolButton* pneSBSelectHotspot = nullptr;
  QToolButton* pneSBDeleteCursor = nullptr;
  TButtonEdit* pneCEMovement = nullptr;
  TButtonEdit* pneCETop = nullptr;
  TButtonEdit* pneCELeft = nullptr;
  QTableWidget* JVGrid = nullptr;
  QComboBox* pneCBScriptList = nullptr;
  QToolButton* pnebtnEditScript = nullptr;
  TPictureFileChoice* pneOpenPictureDialog1 = nullptr;

  // Handlers, public so the project window and tests drive them as the user does.
  // The exit of the name, loop and alpha fields and the choice in the event-kind and
  // script lists: a value that differs from the animation's goes out, then the
  // properties are shown again.
  void pneedIDExit(QObject* sender);
  // A keystroke in a position field: only that expression goes out; the panel is
  // not refilled, so the field keeps its text and cursor.
  void AnimationChanged(QObject* sender);
  void cbunlimitedClick();
  void pneCBCursorImageChange();
  void SBBrowseCursorClick();
  void pneSBSelectHotspotClick();
  void pneSBDeleteCursorClick();
  void MySelectPosition(TButtonEdit* edit);
  void MySelectMovement(TButtonEdit* edit);
  void pnebtnEditScriptClick();
  // Places the script list and its button over the selected row's script cell.
  void PlaceScriptEditor();
  void JVGPPropertiesClick();
  void JVGPMovementClick();
  void JVGPEventsClick();

  // Slot i of the animation's event scripts, -1 when the animation holds no such slot.
  static int32_t EventScriptSlot(const TTuvoEvent* animation, int slot);

 private:
  void FillProperties();
  void FillEventGrid();
  void ShowMovementCaption();
  std::string ScriptName(int32_t id) const;
  void Send(QObject* control);
  bool DiffersFromAnimation(QObject* control) const;
  void GetFrameThumbnail(TRVThumbnailItem* item, QRect& bounds, const QRect& rect, QImage& target);
  void FrameSelected(TRVThumbnailItem* item, bool selected);

  TRVThumbnailGrid frameGrid_;
  TRVThumbnail* frameThumbnails_ = nullptr;
};

}  // namespace tuvo
