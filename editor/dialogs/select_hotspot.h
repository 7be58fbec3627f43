// "Select Hotspot": the hot spot and key colour of one custom cursor, picked on its
// picture shown four times enlarged. One dialog serves the whole run.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

#include "util/colors.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;

namespace tuvo {

class TColorSwatch;
class TKPFEditor;
class TRVCursorItem;
struct THotspotChoice;

class TfmSelectHotspot : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSelectHotspot(QWidget* parent = nullptr);

  // Shows the dialog for the cursor modally; the caller reads the controls after OK.
  int Execute(const TRVCursorItem& cursor);
  // The values of Execute without running the dialog.
  void Fill(const TRVCursorItem& cursor);

  QImage CursorPicture;  // the cursor being edited, 32 x 32
  int ClickX = 0;        // the last pressed picture pixel
  int ClickY = 0;
  bool Guard = false;    // no redraw while values are being set
  QImage Shown;          // the last drawn preview, picture pixels (not enlarged)

  QLabel* ImgCursor = nullptr;
  QMenu* PUSelect = nullptr;
  QAction* SelectAsHotspot = nullptr;
  QAction* SelectAsTransparent = nullptr;
  QSpinBox* edSpotx = nullptr;
  QSpinBox* edSpotY = nullptr;
  QCheckBox* CBTransparent = nullptr;
  TColorSwatch* ShTransparent = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Where the pop-up menu opens (tests leave it closed).
  std::function<void(QMenu* menu, const QPoint& globalPos)> popupMenu;

  void Redraw();
  // A press at a position of ImgCursor (enlarged coordinates).
  void ImgCursorMouseDown(const QPoint& pos);
  void SelectAsHotspotClick();
  void SelectAsTransparentClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The one instance, made by CreateLongLivedWindows; null before and after.
TfmSelectHotspot* fmSelectHotspot();
void CreateSelectHotspot();
void DestroySelectHotspot();

// The hotspot dialog (the long-lived one when it exists) on the choice's cursor; on
// OK the choice holds the hot spot and key colour. False when cancelled or there is
// no such cursor.
bool RunSelectHotspotDialog(QWidget* parent, THotspotChoice& choice);

}  // namespace tuvo
