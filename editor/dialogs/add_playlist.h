// "Add/Edit Event Playlist": a playlist's title, description, random order and its
// ordered entries, picked from the animations and other playlists the caller offers.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tuvo {

class TfmAddPlaylist : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAddPlaylist(QWidget* parent = nullptr);

  // The selected available entry is appended to the playlist (it may be there already).
  void btnAddClick();
  // The selected entry leaves the playlist.
  void btnRemoveClick();
  // OK needs a title; once entries were added or removed it needs an entry too.
  void UpdateOkButton();

  // The playlist's reserved value, carried for the caller.
  int16_t Reserved = 0;

  QLineEdit* edPlaylistTitle = nullptr;
  QPlainTextEdit* Description = nullptr;
  QCheckBox* CBPlayRandom = nullptr;
  QListWidget* LBAvail = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QListWidget* LBSelected = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool entriesEdited_ = false;
};

}  // namespace tuvo
