// The Sounds page: the project's sounds with their sizes, and playing, adding,
// deleting and assigning them to frames.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QPushButton;
class QTreeWidget;

namespace tuvo {

class TfmProject;

class TSoundsPage : public QWidget {
  Q_OBJECT
 public:
  TSoundsPage(TfmProject& window, QWidget* sheet);

  QTreeWidget* LBSound = nullptr;
  QPushButton *SBPlaySound = nullptr, *SBAddSound = nullptr, *SBDeleteSound = nullptr, *SBAssignSound = nullptr,
              *SBStopSound = nullptr;

  // The filter of the add-sound question.
  static const char kSoundFilter[];

  int32_t SelectedIndex() const;
  void SelectIndex(int32_t index);
  void LBSoundSelectItem();
  void SBAddSoundClick();
  void SBPlaySoundClick();
  void SBStopSoundClick();
  void SBDeleteSoundClick();
  void SBAssignSoundClick();

  // The model's sound events and a refill from the model.
  void SoundAdded(const std::string& fileName, int32_t size);
  void SoundDeleted(int32_t index);
  void Clear();
  void Fill();

 private:
  TfmProject& window_;
};

}  // namespace tuvo
