// The Playlist page: named lists of animations (and of other playlists, written
// "<<name>>"), added, changed and deleted directly in the model.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QListWidget;
class QPushButton;

namespace tuvo {

class TfmProject;
class TKPF;
struct TPlayList;

class TPlaylistPage : public QWidget {
  Q_OBJECT
 public:
  TPlaylistPage(TfmProject& window, QWidget* sheet);

  QListWidget* PlayList = nullptr;
  QPushButton *SBAddPlaylist = nullptr, *SBDeletePlaylist = nullptr, *SBModifyPlaylist = nullptr;

  int32_t SelectedIndex() const;  // -1 without a selected playlist
  void PlayListSelectItem();
  void SBAddPlaylistClick(bool modify);
  void SBDeletePlaylistClick();
  void Fill();

 private:
  TfmProject& window_;
};

// Whether playlist from leads to playlist target through its "<<name>>" entries, at
// any depth (from itself counts).
bool PlaylistReaches(const TKPF& project, const TPlayList& from, const TPlayList& target);

}  // namespace tuvo
