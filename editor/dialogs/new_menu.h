// "New Menu": one item of the character's pop-up menu: caption, parent item, a 16 x 16
// picture with its key colour, the enabled and visible flags and the click script.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "util/colors.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tuvo {

class TKPFEditor;
class TRVBitmap;

class TfmNewMenu : public QDialog {
  Q_OBJECT
 public:
  explicit TfmNewMenu(QWidget* parent = nullptr);
  ~TfmNewMenu() override;

  // The script chooser: Tag in 0 = make a new script, id + 2 = choose starting at that
  // script; out the chosen id (-1 none) or 0 for no change. May be unset.
  std::function<void(int32_t& Tag)> OnEditScriptRequest;
  int32_t ScriptId = -1;
  std::unique_ptr<TRVBitmap> Picture;
  TKPFEditor* Editor = nullptr;

  // The key colour (a screen colour) that PNColor shows.
  TColor KeyColor() const { return keyColor_; }
  void SetKeyColor(TColor color);

  // The click script's name shown, then the transparency refresh.
  void FormActivate();
  // Picture takes the key colour and CBTransparent; the preview is drawn again.
  void CBTransparentClick();
  // Asks for a picture file; its first picture at 16 x 16 becomes Picture.
  void btnLoadImageClick();
  // Loads the first picture of a file into Picture; "FrameDir" keeps the folder of a
  // file that gave a picture.
  void LoadImage(const QString& fileName);
  void btnClearImageClick();
  // A left click on the preview at picture point x, y picks the key colour.
  void PickColor(Qt::MouseButton button, int x, int y);
  void lblScriptNameClick();

  QLineEdit* edMenuCaption = nullptr;
  QComboBox* CBSubMenu = nullptr;
  QLabel* Image32 = nullptr;
  QPushButton* btnLoadImage = nullptr;
  QPushButton* btnClearImage = nullptr;
  QCheckBox* CBTransparent = nullptr;
  QFrame* PNColor = nullptr;
  QCheckBox* CBEnabled = nullptr;
  QCheckBox* CBVisible = nullptr;
  QLabel* lblScriptName = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DrawPreview();
  TColor keyColor_ = 0;
};

}  // namespace tuvo
