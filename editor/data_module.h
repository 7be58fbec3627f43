// The data module DM: the pictures every action list, tool bar and menu of the
// editor uses, the file icons of the sound lists, and a second temporary-file list.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace tuvo {

class TTemporaryFile;

// An indexed list of pictures.
class TImageList {
 public:
  int Count() const { return static_cast<int>(icons_.size()); }
  QIcon Icon(int index) const;  // empty outside the list
  int Add(const QIcon& icon);

 private:
  std::vector<QIcon> icons_;
};

enum TIconSize { isSmallIcons, isLargeIcons };

// The desktop's file icons, by file, folder, special-folder name or extension.
class TSysImageList : public TImageList {
 public:
  TSysImageList();
  // Which size the list shows; small by default. The indices stay the same.
  TIconSize IconSize() const { return iconSize_; }
  void SetIconSize(TIconSize size) { iconSize_ = size; }
  // Side of the pictures in pixels: 16 small, 32 large.
  int ImageSize() const { return iconSize_ == isSmallIcons ? 16 : 32; }
  // A picture at the list's size; a null one outside the list.
  QPixmap Pixmap(int index) const;
  // The icon index of a file; 0 (the plain file icon) when none is found.
  int GetImageIndex(const QString& fileName, bool open = false);

 private:
  int IndexOf(const QString& key, const QIcon& icon);
  std::map<QString, int> byKey_;
  TIconSize iconSize_ = isSmallIcons;
};

class TDM {
 public:
  TDM();
  ~TDM();

  TImageList ImageList;
  TSysImageList SysImageList;
  int BuiltInImageCount = 0;
  std::unique_ptr<TTemporaryFile> DMTemporaryFiles;  // the preview queues its backup here
};

// The data module of this run; created at start-up, before the windows that use it.
TDM& DM();
void CreateDM();
void DestroyDM();

}  // namespace tuvo
