/*
 * Holds the editor's shared image lists and the one data module that owns the built-in pictures
 * and the temporary-file object. The file-type list grows as names are asked for: a name is turned
 * into a key, and names with the same key share one picture. The data module is made on first use
 * or by CreateDM, and lives until DestroyDM.
 */
#include "editor/data_module.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>
#include <cassert>

#include "editor/action_pictures.h"
#include "util/temporary_file.h"

namespace tuvo {

QIcon TImageList::Icon(int index) const {
  return index >= 0 && index < Count() ? icons_[static_cast<size_t>(index)] : QIcon();
}

int TImageList::Add(const QIcon& icon) {
  icons_.push_back(icon);
  return Count() - 1;
}

namespace {

struct SpecialFolder {
  const char* name;
  QAbstractFileIconProvider::IconType type;
};
// Names of the shell's special folders that sound lists may show.
const SpecialFolder kSpecialFolders[] = {
    {"Desktop", QAbstractFileIconProvider::Desktop},
    {"Control Panel", QAbstractFileIconProvider::Folder},
    {"Printers", QAbstractFileIconProvider::Folder},
    {"My Documents", QAbstractFileIconProvider::Folder},
    {"Recycle Bin", QAbstractFileIconProvider::Trashcan},
    {"My Computer", QAbstractFileIconProvider::Computer},
    {"Network Neighborhood", QAbstractFileIconProvider::Network},
};

}  // namespace

TSysImageList::TSysImageList() {
  QFileIconProvider provider;
  // Added first, so a valid icon here takes index 0, the number the lookups below return when they
  // find nothing better.
  IndexOf(QStringLiteral("file:"), provider.icon(QAbstractFileIconProvider::File));
}

QPixmap TSysImageList::Pixmap(int index) const {
  const QIcon icon = Icon(index);
  return icon.isNull() ? QPixmap() : icon.pixmap(ImageSize(), ImageSize());
}

// A known key wins and the icon passed with it is ignored. A null icon gives 0 and is not
// remembered, so a later call can still fill that key.
int TSysImageList::IndexOf(const QString& key, const QIcon& icon) {
  if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
  if (icon.isNull()) return 0;
  const int index = Add(icon);
  byKey_[key] = index;
  return index;
}

int TSysImageList::GetImageIndex(const QString& fileName, bool open) {
  QFileIconProvider provider;
  for (const auto& s : kSpecialFolders)
    if (fileName.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
      return IndexOf(QStringLiteral("special:") + s.name, provider.icon(s.type));
  const QFileInfo info(fileName);
  // Folders share one key for open and one for closed, so the first folder asked about supplies
  // the picture for the rest.
  if (info.isDir()) return IndexOf(open ? QStringLiteral("dir:open") : QStringLiteral("dir:"), provider.icon(info));
  // By extension, whether or not the file exists.
  const QString ext = info.suffix().toLower();
  // The null icon is enough here, as the constructor has already entered "file:".
  if (ext.isEmpty()) return info.exists() ? IndexOf(QStringLiteral("file:"), QIcon()) : 0;
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  if (icon.isNull()) icon = provider.icon(info);
  if (icon.isNull()) return 0;
  // The extension is in lower case, so "a.TXT" and "b.txt" share the key "ext:txt".
  return IndexOf(QStringLiteral("ext:") + ext, icon);
}

TDM::TDM() {
  // Added in index order to a new list, so each picture's position equals its ImageIndex value.
  for (int i = 0; i < kBuiltInImageCount; ++i) ImageList.Add(DrawBuiltInPicture(i));
  BuiltInImageCount = ImageList.Count();
  DMTemporaryFiles = std::make_unique<TTemporaryFile>();
}

TDM::~TDM() = default;

namespace {
std::unique_ptr<TDM> g_dm;
}

TDM& DM() {
  if (!g_dm) g_dm = std::make_unique<TDM>();  // tests build windows without the program's start-up
  return *g_dm;
}
void CreateDM() {
  if (!g_dm) g_dm = std::make_unique<TDM>();
}
// References taken from DM() end here; a later DM() call builds a new module.
void DestroyDM() { g_dm.reset(); }

}  // namespace tuvo
