// "Add Sound": the sound of the current frame and its play mode, picked from a file or
// from the project's sounds, or the request to remove it. The caller fills the
// controls and reads them back.
#pragma once

#include <QDialog>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tuvo {

// The play-mode items of the sound dialogs; item i is play mode i + 1.
QGroupBox* NewPlayPropertiesGroup(QWidget* parent, const char* const (&items)[4], QButtonGroup*& buttons);
// The checked item of a play-mode group, -1 for none; a negative item unchecks all.
int RadioItemIndex(const QButtonGroup* buttons);
void SetRadioItemIndex(QButtonGroup* buttons, int item);

// The filter of every sound file chooser.
extern const char* const kSoundFileFilter;

// Why a file cannot become a project sound ("" when it can): it is missing or
// unreadable, not one of the sound kinds, too large for a sound record, or a WAV file
// that is not one.
QString SoundFileProblem(const std::string& fileName);

class TfmAddSound : public QDialog {
  Q_OBJECT
 public:
  // Remove closes the dialog with this result (the class library's Abort).
  static constexpr int kRemoveResult = 3;

  explicit TfmAddSound(QWidget* parent = nullptr);

  // Asks for a sound file; "SoundDir" keeps its folder.
  void SBAddSoundClick();
  // Asks "Remove Sound ?"; Yes empties the name. Closes with kRemoveResult either way.
  void btnRemoveClick();
  // Closes with OK for one of the listed sounds or a file that can become one; for
  // any other name it says why and stays open.
  void btnOKClick();
  int PlayModeItem() const { return RadioItemIndex(playModes_); }
  void SetPlayModeItem(int item) { SetRadioItemIndex(playModes_, item); }

  QLineEdit* edSoundName = nullptr;
  QToolButton* SBAddSound = nullptr;
  QListWidget* LBWavs = nullptr;
  QGroupBox* RGPlayProperties = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  QButtonGroup* playModes_ = nullptr;
};

}  // namespace tuvo
