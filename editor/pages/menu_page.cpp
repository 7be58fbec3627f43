/*
 * Edits the project's popup menu, a flat list in Menus where an item names its parent in Parent,
 * and shows it as a tree. A change goes into Menus together with an UndoRecord stored in the
 * window, and RebuildMenus follows; the hooks set in the constructor empty the tree, add nodes and
 * restore which were expanded. Nodes carry the item's list index, which is how a selection leads
 * back to Menus. Names are the links between items, so a rename has to reach the sub-items too.
 * Undo steps compare the list with their record before they touch it.
 */
#include "editor/pages/menu_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/pages/page_panels.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/colors.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// Holds an item's index in Menus. Several nodes can carry the same index, since MenuAdded makes
// one under each node that bears the parent's name.
constexpr int kIndexRole = Qt::UserRole;
const char kTopMenu[] = "<Top Menu>";

// Separators share this one name, so it cannot serve as a link to a parent; the parent choices and
// the child search leave them out.
bool IsSeparator(const TTuvoMenu& m) { return m.Name == "-"; }

// Every field, the picture bytes and the old actions.
std::unique_ptr<TTuvoMenu> CopyMenu(const TTuvoMenu& source) {
  auto copy = NewTuvoMenu();
  copy->Name = source.Name;
  copy->Parent = source.Parent;
  copy->Picture.Bytes() = source.Picture.Bytes();
  copy->Picture.SetPosition(0);
  CopyActionList(source.OldActions, copy->OldActions);
  copy->Flags = source.Flags;
  copy->TransparentColor = source.TransparentColor;
  copy->ScriptId = source.ScriptId;
  copy->Tag = source.Tag;
  return copy;
}

// A null or empty picture leaves an empty stream, which MenuItemImage and LBCustomMenuDblClick
// both take to mean no picture.
void SetPicture(TTuvoMenu& menu, const std::shared_ptr<TRVBitmap>& picture) {
  menu.Picture.Clear();
  if (picture && !picture->Empty()) picture->SaveToBitmapStream(menu.Picture);
  menu.Picture.SetPosition(0);
}

void MenuError(const char* text) { AskUser().Message(TranslateQText(QString::fromLatin1(text)), MessageKind::Error); }

void SetFlag(int32_t& flags, int32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

}  // namespace

QImage MenuItemImage(const TTuvoMenu& menu) {
  // A null QImage means no icon: for a separator, for an item without picture bytes and for a
  // picture that loads as empty.
  if (IsSeparator(menu) || menu.Picture.Bytes().empty()) return QImage();
  TMemoryStream bytes(menu.Picture.Bytes());
  TRVBitmap picture;
  picture.LoadFromBitmapStream(bytes);
  if (picture.Empty()) return QImage();
  QImage image = picture.ToImage().convertToFormat(QImage::Format_ARGB32);
  // 24-bit: the picture's own alpha does not count, only the key colour.
  const uint32_t key = ColorToPixel(menu.TransparentColor) & 0xFFFFFFu;
  const bool masked = (menu.Flags & mfTransparent) != 0;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t rgb = row[x] & 0xFFFFFFu;
      // With key 0xFF00FF, a pixel 0xFF00FF becomes 0, fully transparent, while 0xFF00FE becomes
      // the opaque 0xFFFF00FE: only an exact match is cut out. Without mfTransparent every pixel
      // ends up opaque.
      row[x] = (masked && rgb == key) ? 0u : (0xFF000000u | rgb);
    }
  }
  return image;
}

TMenuPage::TMenuPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNPopupMenu"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Custom Popup Menu", "Create or modify popup menu for your deskling project.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  QVBoxLayout* column = AddCommandColumn(this, row);
  SBAddMenu = AddPageButton(this, column, "SBAddMenu", "New Popup Menu", "Add a new custom popup menu");
  SBAddSubMenu = AddPageButton(this, column, "SBAddSubMenu", "Add Sub Menu", "Add a sub menu", 1);
  SBRemoveMenu = AddPageButton(this, column, "SBRemoveMenu", "Remove Menu", "Delete custom menu from list");
  SBAddSeparator = AddPageButton(this, column, "SBAddSeparator", "Add Separator", "Add a separator menu");
  SBMoveUpMenu = AddPageButton(this, column, "SBMoveUpMenu", "Move Up", "Move Up selected menu");
  SBMoveDownMenu = AddPageButton(this, column, "SBMoveDownMenu", "Move Down", "Move Down selected menu");
  SBEditMenu = AddPageButton(this, column, "SBEditMenu", "Modify Menu", "Edit current selected menu");
  column->addStretch(1);
  LBCustomMenu = new QTreeWidget(this);
  LBCustomMenu->setObjectName(QStringLiteral("LBCustomMenu"));
  LBCustomMenu->setHeaderHidden(true);
  LBCustomMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
  row->addWidget(LBCustomMenu, 1);

  connect(SBAddMenu, &QPushButton::clicked, this, [this] { SBAddMenuClick(false); });
  connect(SBAddSubMenu, &QPushButton::clicked, this, [this] { SBAddMenuClick(true); });
  connect(SBRemoveMenu, &QPushButton::clicked, this, [this] { SBRemoveMenuClick(); });
  connect(SBAddSeparator, &QPushButton::clicked, this, [this] { SBAddSeparatorClick(); });
  connect(SBMoveUpMenu, &QPushButton::clicked, this, [this] { SBMoveUpMenuClick(); });
  connect(SBMoveDownMenu, &QPushButton::clicked, this, [this] { SBMoveDownMenuClick(); });
  connect(SBEditMenu, &QPushButton::clicked, this, [this] { LBCustomMenuDblClick(); });
  connect(LBCustomMenu, &QTreeWidget::itemSelectionChanged, this, [this] { LBCustomMenuClick(); });
  connect(LBCustomMenu, &QTreeWidget::itemDoubleClicked, this, [this] { LBCustomMenuDblClick(); });

  TKPFEditor& e = window_.Project();
  // The hooks hold this page's pointer, so the page must outlive their use. A rebuild needs the
  // order begin, added items, end: begin stops the tree's repainting and only end starts it again.
  e.OnMenuRebuildBegin = [this](int32_t) { BeginMenuRebuild(); };
  e.OnMenuRemoved = [this](int32_t index) { MenuRemoved(index); };
  e.OnMenuAdded = [this](TTuvoMenu* menu) { MenuAdded(menu); };
  e.OnMenuRebuildEnd = [this](int32_t) { EndMenuRebuild(); };
  LBCustomMenuClick();
}

int32_t TMenuPage::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = LBCustomMenu->selectedItems();
  if (selected.isEmpty()) return -1;
  const int32_t index = selected.front()->data(0, kIndexRole).toInt();
  // An index left from before the list shrank gives -1, so callers can use any other result on
  // Menus directly.
  return index >= 0 && index < static_cast<int32_t>(window_.Project().Menus.size()) ? index : -1;
}

void TMenuPage::SelectIndex(int32_t index) {
  LBCustomMenu->clearSelection();
  // The first node in tree order wins when an item is shown more than once; an index that no node
  // carries leaves nothing selected.
  for (QTreeWidgetItemIterator it(LBCustomMenu); *it; ++it)
    if ((*it)->data(0, kIndexRole).toInt() == index) {
      LBCustomMenu->setCurrentItem(*it);
      (*it)->setSelected(true);
      break;
    }
  LBCustomMenuClick();
}

void TMenuPage::LBCustomMenuClick() {
  const int32_t index = SelectedIndex();
  const int32_t count = static_cast<int32_t>(window_.Project().Menus.size());
  if (index < 0) {
    for (QPushButton* b : {SBRemoveMenu, SBEditMenu, SBMoveUpMenu, SBMoveDownMenu, SBAddSubMenu}) b->setEnabled(false);
    return;
  }
  const TTuvoMenu& menu = *window_.Project().Menus[static_cast<size_t>(index)];
  SBRemoveMenu->setEnabled(true);
  SBEditMenu->setEnabled(!IsSeparator(menu));
  SBAddSubMenu->setEnabled(SBEditMenu->isEnabled());
  if (SBAddSubMenu->isEnabled())
    SBAddSubMenu->setToolTip(TranslateQText(QStringLiteral("Add sub-menu inside")) + QLatin1Char(' ') +
                             AnsiText(menu.Name));
  // Moves go by place in Menus, not among siblings. Of three items, index 0 can only go down and
  // index 2 only up.
  SBMoveUpMenu->setEnabled(index > 0);
  SBMoveDownMenu->setEnabled(index < count - 1);
}

std::vector<std::string> TMenuPage::ParentChoices() const {
  // Entry 0 stands for no parent and separators are skipped, so a place here is not an index in
  // Menus: the first item, if no separator, is 0 there and 1 here.
  std::vector<std::string> parents{kTopMenu};
  for (const auto& m : window_.Project().Menus)
    if (!IsSeparator(*m)) parents.push_back(m->Name);
  return parents;
}

namespace {

int IndexOf(const std::vector<std::string>& list, const std::string& text) {
  const auto at = std::find(list.begin(), list.end(), text);
  return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// Entry 0 and anything out of range mean the top level, stored as an empty Parent.
std::string ChosenParent(const TMenuItemChoice& c) {
  return c.ParentIndex >= 1 && c.ParentIndex < static_cast<int>(c.Parents.size())
             ? c.Parents[static_cast<size_t>(c.ParentIndex)]
             : std::string();
}

}  // namespace

void TMenuPage::SBAddMenuClick(bool subMenu) {
  TKPFEditor& e = window_.Project();
  TMenuItemChoice form;
  form.Editor = &e;
  form.Parents = ParentChoices();
  // A new item is visible and enabled unless the user clears the boxes.
  form.Visible = form.Enabled = true;
  form.ChooseScript = [this](int32_t& tag) { ProjectDialogs().ChooseScript(window_, tag); };
  if (subMenu) {
    const int32_t selected = SelectedIndex();
    // Looked up by name because the two lists number their items differently. A separator is not
    // found, and its -1 becomes 0 below, the top level.
    const int at = selected >= 0 ? IndexOf(form.Parents, e.Menus[static_cast<size_t>(selected)]->Name) : 0;
    form.ParentIndex = std::max(0, at);
  }
  // A refused name passes the same form object to the dialog again, with whatever the dialog wrote
  // into it. Two items of one name would make Parent ambiguous, since sub-items find their parent
  // by name.
  for (;;) {
    if (!ProjectDialogs().EditMenuItem(&window_, form)) return;
    const std::string name = form.Caption;
    const bool taken = std::any_of(e.Menus.begin(), e.Menus.end(),
                                   [&](const auto& m) { return !IsSeparator(*m) && m->Name == name; });
    if (!taken) break;
    MenuError("Menu name already exists");
  }
  auto menu = NewTuvoMenu();
  menu->Name = form.Caption;
  SetFlag(menu->Flags, mfVisible, form.Visible);
  SetFlag(menu->Flags, mfEnabled, form.Enabled);
  SetFlag(menu->Flags, mfTransparent, form.Transparent);
  menu->TransparentColor = form.KeyColour;
  menu->ScriptId = form.ScriptId;
  menu->Parent = ChosenParent(form);
  SetPicture(*menu, form.Picture);
  UndoRecord undo;
  undo.kind = 9;
  // The index is taken before push_back and the count after it: with four items, a is 4 and count
  // is 5. UndoMenuAdded acts only on a list of that length. The record gets a copy because the
  // item itself moves into the list.
  undo.a = static_cast<int32_t>(e.Menus.size());
  undo.menu = CopyMenu(*menu);
  e.Menus.push_back(std::move(menu));
  undo.count = static_cast<int32_t>(e.Menus.size());
  window_.Undo() = std::move(undo);
  e.RebuildMenus();
  window_.SetModified(true);
}

void TMenuPage::SBAddSeparatorClick() {
  TKPFEditor& e = window_.Project();
  auto menu = NewTuvoMenu();
  menu->Name = "-";
  const int32_t selected = SelectedIndex();
  // The separator joins the selected item's level rather than going inside it, and it is appended
  // to the end of Menus, not placed next to the selection.
  if (selected >= 0) menu->Parent = e.Menus[static_cast<size_t>(selected)]->Parent;
  UndoRecord undo;
  undo.kind = 9;
  undo.a = static_cast<int32_t>(e.Menus.size());
  undo.menu = CopyMenu(*menu);
  e.Menus.push_back(std::move(menu));
  undo.count = static_cast<int32_t>(e.Menus.size());
  window_.Undo() = std::move(undo);
  e.RebuildMenus();
  window_.SetModified(true);
}

void TMenuPage::SBRemoveMenuClick() {
  TKPFEditor& e = window_.Project();
  const int32_t index = SelectedIndex();
  if (index < 0) return;
  const QList<QTreeWidgetItem*> selected = LBCustomMenu->selectedItems();
  const TTuvoMenu& menu = *e.Menus[static_cast<size_t>(index)];
  // Children are looked for both in the tree and by name in the list. Removing their parent would
  // leave items whose Parent names nothing, and MenuAdded would put those at the top level.
  const bool hasChildren =
      selected.front()->childCount() > 0 ||
      (!IsSeparator(menu) &&
       std::any_of(e.Menus.begin(), e.Menus.end(), [&](const auto& m) { return m->Parent == menu.Name; }));
  if (hasChildren) return MenuError("Please delete children menu first");
  UndoRecord undo;
  undo.kind = 12;
  undo.a = index;
  // The item itself moves into the record, so its slot is null until the erase; nothing may walk
  // Menus between these two lines.
  undo.menu = std::move(e.Menus[static_cast<size_t>(index)]);
  e.Menus.erase(e.Menus.begin() + index);
  undo.count = static_cast<int32_t>(e.Menus.size());
  window_.Undo() = std::move(undo);
  e.RebuildMenus();
  window_.SetModified(true);
}

void TMenuPage::MoveItem(int32_t from, int32_t to, int kind) {
  TKPFEditor& e = window_.Project();
  UndoRecord undo;
  undo.kind = kind;
  // The record keeps the place where the item ends, and the kind, 10 for up and 11 for down, tells
  // UndoMenuMoved where it came from. The copy supplies the name that the undo step compares.
  undo.a = to;
  undo.menu = CopyMenu(*e.Menus[static_cast<size_t>(from)]);
  undo.count = static_cast<int32_t>(e.Menus.size());
  std::swap(e.Menus[static_cast<size_t>(from)], e.Menus[static_cast<size_t>(to)]);
  window_.Undo() = std::move(undo);
  window_.SetModified(true);
  e.RebuildMenus();
  // The rebuild replaces the nodes, so the selection has to be set afterwards; the moved item then
  // stays selected for a further click.
  SelectIndex(to);
}

void TMenuPage::SBMoveUpMenuClick() {
  const int32_t i = SelectedIndex();
  if (i >= 1) MoveItem(i, i - 1, 10);
}

void TMenuPage::SBMoveDownMenuClick() {
  const int32_t i = SelectedIndex();
  if (i >= 0 && i < static_cast<int32_t>(window_.Project().Menus.size()) - 1) MoveItem(i, i + 1, 11);
}

void TMenuPage::LBCustomMenuDblClick() {
  TKPFEditor& e = window_.Project();
  const int32_t index = SelectedIndex();
  if (index < 0 || IsSeparator(*e.Menus[static_cast<size_t>(index)])) return;
  TTuvoMenu& menu = *e.Menus[static_cast<size_t>(index)];
  TMenuItemChoice form;
  form.Editor = &e;
  form.Parents = ParentChoices();
  // A Parent that is not among the choices shows as entry 0, and accepting the dialog with that
  // entry stores an empty Parent.
  form.ParentIndex = menu.Parent.empty() ? 0 : std::max(0, IndexOf(form.Parents, menu.Parent));
  form.Caption = menu.Name;
  form.Visible = (menu.Flags & mfVisible) != 0;
  form.Enabled = (menu.Flags & mfEnabled) != 0;
  form.Transparent = (menu.Flags & mfTransparent) != 0;
  form.KeyColour = menu.TransparentColor;
  form.ChooseScript = [this](int32_t& tag) { ProjectDialogs().ChooseScript(window_, tag); };
  if (!menu.Picture.Bytes().empty()) {
    form.Picture = std::make_shared<TRVBitmap>();
    TMemoryStream bytes(menu.Picture.Bytes());
    form.Picture->LoadFromBitmapStream(bytes);
    if (form.Picture->Empty()) form.Picture.reset();
  }
  form.ScriptId = menu.ScriptId;
  if (!ProjectDialogs().EditMenuItem(&window_, form)) return;
  const std::string name = form.Caption;
  // Nothing has been changed yet, so a refused name ends the edit with the item as it was; unlike
  // in SBAddMenuClick, the dialog is not shown again. Separators count here as well.
  for (size_t i = 0; i < e.Menus.size(); ++i)
    if (static_cast<int32_t>(i) != index && e.Menus[i]->Name == name) return MenuError("Menu name already exists");
  UndoRecord undo;
  undo.kind = 13;
  undo.a = index;
  // The copy and the children's indices have to be taken before the new name is stored, because
  // the search compares with the old one. Renaming Tools to Extras with sub-items at 4 and 6
  // records 4 and 6 beside the old item.
  undo.menu = CopyMenu(menu);
  for (size_t i = 0; i < e.Menus.size(); ++i)
    if (static_cast<int32_t>(i) != index && e.Menus[i]->Parent == menu.Name)
      undo.children.push_back(static_cast<int32_t>(i));
  undo.count = static_cast<int32_t>(e.Menus.size());
  menu.Name = name;
  menu.ScriptId = form.ScriptId;
  menu.Parent = ChosenParent(form);
  SetFlag(menu.Flags, mfVisible, form.Visible);
  SetFlag(menu.Flags, mfEnabled, form.Enabled);
  SetFlag(menu.Flags, mfTransparent, form.Transparent);
  menu.TransparentColor = form.KeyColour;
  SetPicture(menu, form.Picture);
  // The sub-items follow their renamed parent.
  for (const int32_t child : undo.children) e.Menus[static_cast<size_t>(child)]->Parent = name;
  window_.Undo() = std::move(undo);
  e.RebuildMenus();
  window_.SetModified(true);
}

// ---- the tree's rebuild ----

void TMenuPage::BeginMenuRebuild() {
  // Takes one flag for each node in tree order, which must happen before clear() deletes the
  // nodes.
  expandState_.clear();
  for (QTreeWidgetItemIterator it(LBCustomMenu); *it; ++it) expandState_.push_back((*it)->isExpanded());
  LBCustomMenu->setUpdatesEnabled(false);
  LBCustomMenu->clear();
}

void TMenuPage::MenuRemoved(int32_t index) {
  if (LBCustomMenu->topLevelItemCount() == 0) return;
  int32_t at = 0;
  QTreeWidgetItem* doomed = nullptr;
  for (QTreeWidgetItemIterator it(LBCustomMenu); *it; ++it, ++at)
    if (at == index) doomed = *it;
  // Deleted after the walk, so the iterator never stands on a freed node. Child nodes go with it,
  // and an index beyond the last node leaves null, which delete ignores.
  delete doomed;
  at = 0;
  for (QTreeWidgetItemIterator it(LBCustomMenu); *it; ++it, ++at) (*it)->setData(0, kIndexRole, at);
}

void TMenuPage::MenuAdded(TTuvoMenu* menu) {
  const TKPFEditor& e = window_.Project();
  int32_t index = -1;
  // An item not found in Menus keeps -1, which SelectedIndex reports as no selection.
  for (size_t i = 0; i < e.Menus.size(); ++i)
    if (e.Menus[i].get() == menu) index = static_cast<int32_t>(i);
  const QString text = AnsiText(menu->Name);
  const QImage image = MenuItemImage(*menu);
  // A node can have only one parent, so each place where the item appears needs a node of its own.
  auto make = [&]() {
    auto* node = new QTreeWidgetItem(QStringList(text));
    node->setData(0, kIndexRole, index);
    if (!image.isNull()) node->setIcon(0, QIcon(QPixmap::fromImage(image)));
    return node;
  };
  bool added = false;
  if (!menu->Parent.empty()) {
    const QString parent = AnsiText(menu->Parent);
    // The parents are gathered first, so the walk is over before the tree changes.
    std::vector<QTreeWidgetItem*> parents;
    for (QTreeWidgetItemIterator it(LBCustomMenu); *it; ++it)
      if ((*it)->text(0) == parent) parents.push_back(*it);
    for (QTreeWidgetItem* p : parents) {
      p->addChild(make());
      added = true;
    }
  }
  // An empty Parent, or one that has no node yet, ends at the top level. A parent must therefore
  // be added before its sub-items.
  if (!added) LBCustomMenu->addTopLevelItem(make());
}

void TMenuPage::EndMenuRebuild() {
  size_t i = 0;
  // Flags go back by place, not by name: true, false, false opens the first node in tree order and
  // closes the next two. Nodes beyond the saved flags stay collapsed, as they were created.
  for (QTreeWidgetItemIterator it(LBCustomMenu); *it && i < expandState_.size(); ++it, ++i)
    (*it)->setExpanded(expandState_[i]);
  LBCustomMenu->setUpdatesEnabled(true);
  LBCustomMenuClick();
}

// Empties only the tree and leaves Menus alone; with no node selected, the buttons that need an
// item go off.
void TMenuPage::Clear() {
  LBCustomMenu->clear();
  LBCustomMenuClick();
}

// ---- undo ----
// Each step checks that the list still holds the recorded item where the change put
// it; otherwise it does nothing rather than touch another item.

void TMenuPage::UndoMenuAdded(UndoRecord& undo) {
  TKPFEditor& e = window_.Project();
  if (!undo.menu || static_cast<int32_t>(e.Menus.size()) != undo.count || undo.a < 0 || undo.a >= undo.count ||
      e.Menus[static_cast<size_t>(undo.a)]->Name != undo.menu->Name)
    return;
  e.Menus.erase(e.Menus.begin() + undo.a);
  e.RebuildMenus();
}

void TMenuPage::UndoMenuMoved(UndoRecord& undo) {
  TKPFEditor& e = window_.Project();
  // An item moved up from 3 has a 2, so its old place is a + 1, again 3; moved down from 3 it has
  // a 4, and a - 1 is 3. Swapping the two neighbours puts both back.
  const int32_t other = undo.kind == 10 ? undo.a + 1 : undo.a - 1;
  if (!undo.menu || static_cast<int32_t>(e.Menus.size()) != undo.count || undo.a < 0 || undo.a >= undo.count ||
      other < 0 || other >= undo.count || e.Menus[static_cast<size_t>(undo.a)]->Name != undo.menu->Name)
    return;
  std::swap(e.Menus[static_cast<size_t>(undo.a)], e.Menus[static_cast<size_t>(other)]);
  e.RebuildMenus();
  SelectIndex(other);
}

void TMenuPage::UndoMenuRemoved(UndoRecord& undo) {
  TKPFEditor& e = window_.Project();
  // Here a may equal count, since count was taken after the removal: removing the last of three
  // items records a 2 and count 2, and the item goes back in at the end.
  if (!undo.menu || static_cast<int32_t>(e.Menus.size()) != undo.count || undo.a < 0 || undo.a > undo.count) return;
  e.Menus.insert(e.Menus.begin() + undo.a, std::move(undo.menu));
  e.RebuildMenus();
}

void TMenuPage::UndoMenuChanged(UndoRecord& undo) {
  TKPFEditor& e = window_.Project();
  if (!undo.menu || static_cast<int32_t>(e.Menus.size()) != undo.count || undo.a < 0 || undo.a >= undo.count) return;
  const std::string newName = e.Menus[static_cast<size_t>(undo.a)]->Name;
  // The sub-items are all checked before the first is changed, so a refused undo cannot leave half
  // of them renamed.
  for (const int32_t child : undo.children)
    if (child < 0 || child >= undo.count || e.Menus[static_cast<size_t>(child)]->Parent != newName) return;
  for (const int32_t child : undo.children) e.Menus[static_cast<size_t>(child)]->Parent = undo.menu->Name;
  // Has to come after the loop above, which still reads the old name from undo.menu. The move
  // leaves that pointer null, so the same record run again stops at the first test.
  e.Menus[static_cast<size_t>(undo.a)] = std::move(undo.menu);
  e.RebuildMenus();
}

}  // namespace tuvo
