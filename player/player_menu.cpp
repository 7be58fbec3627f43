// The character's pop-up menu: standard items, the project's items and their handlers.
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>
#include <set>

#include "platform/shell.h"
#include "player/about_box.h"
#include "player/application.h"
#include "player/balloon.h"
#include "player/kpf_player.h"
#include "player/menu_pictures.h"
#include "player/run_on_startup.h"

namespace tuvo {

namespace {

// Visible and Enabled keep their defaults of true and ScriptId stays -1 until the caller sets
// them. The caller owns the item until Add moves it into a parent.
std::unique_ptr<TPlayerMenuItem> Item(const std::string& caption) {
  auto item = std::make_unique<TPlayerMenuItem>();
  item->Caption = caption;
  return item;
}

std::unique_ptr<TPlayerMenuItem> Separator() {
  auto item = Item("-");
  item->Separator = true;
  return item;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The members set here are plain pointers into the tree that Menu owns, so they are good only
// while that tree lives. The order of the calls is the order in the menu.
void TCustomKPFPlayer::AddStandardMenuItems(TPlayerMenuItem& Menu) {
  HideItem = Menu.Add(Item("Hide"));
  HideItem->OnClick = [this](TPlayerMenuItem*) { HideClick(); };
  MuteItem = Menu.Add(Item("Mute"));
  MuteItem->OnClick = [this](TPlayerMenuItem*) { MuteClick(); };
  FirstSeparator = Menu.Add(Separator());
  AboutItem = Menu.Add(Item("About"));
  AboutItem->OnClick = [this](TPlayerMenuItem*) { AboutClick(); };
  RunOnStartupItem = Menu.Add(Item("Run On Startup"));
  RunOnStartupItem->OnClick = [this](TPlayerMenuItem*) { RunOnStartupClick(); };
  StayOnTopItem = Menu.Add(Item("Stay On Top"));
  StayOnTopItem->OnClick = [this](TPlayerMenuItem* s) { StayOnTopClick(s); };
  UninstallItem = Menu.Add(Item("Uninstall"));
  UninstallItem->OnClick = [this](TPlayerMenuItem*) { UninstallClick(); };
  SecondSeparator = Menu.Add(Separator());
  CloseItem = Menu.Add(Item("Close"));
  CloseItem->OnClick = [this](TPlayerMenuItem*) { CloseClick(TCloseSender::MenuItem); };
}

// Builds one record's item and, through AddProjectMenuItems, everything below it. The two call
// each other until no unplaced record names the item as its parent.
std::unique_ptr<TPlayerMenuItem> TCustomKPFPlayer::MakeProjectMenuItem(int Index, std::vector<bool>& placed) {
  const TTuvoMenu& record = *Menus[static_cast<size_t>(Index)];
  // Marked before the children are looked for. A record that names itself as parent would
  // otherwise be found again and the recursion would not end.
  placed[static_cast<size_t>(Index)] = true;
  auto item = Item(record.Name);
  item->Name = record.Name;
  // Record 0 gets Tag 1, so 0 stays the mark of a standard item.
  item->Tag = Index + 1;
  item->ScriptId = record.ScriptId;
  item->Separator = record.Name == "-";
  item->Picture = MenuPicture(record.Picture, (record.Flags & mfTransparent) != 0, record.TransparentColor);
  item->Visible = (record.Flags & mfVisible) != 0;
  item->Enabled = (record.Flags & mfEnabled) != 0;
  // Only an item without children runs a script; one with children just opens its sub-menu.
  if (AddProjectMenuItems(*item, placed) == 0)
    item->OnClick = [this](TPlayerMenuItem* sender) { MenuItemClick(sender); };
  return item;
}

// Children are found by comparing their Parent text with the item's caption. If two records share
// a name, the one built first takes all the children. Add appends while the loop runs backwards,
// so records 3 and 5 under one parent show as 5, 3. The count returned tells the caller whether
// the item is a leaf.
int TCustomKPFPlayer::AddProjectMenuItems(TPlayerMenuItem& ParentItem, std::vector<bool>& placed) {
  int added = 0;
  for (int i = static_cast<int>(Menus.size()) - 1; i >= 0; --i) {
    // A record already in the tree (its own parent, or a longer cycle) is not added again.
    if (placed[static_cast<size_t>(i)]) continue;
    if (Menus[static_cast<size_t>(i)]->Parent != ParentItem.Caption) continue;
    ParentItem.Add(MakeProjectMenuItem(i, placed));
    ++added;
  }
  return added;
}

// Bit 2 of StateFlags makes this run once; later calls leave the existing tree and the pointers
// into it alone.
void TCustomKPFPlayer::BuildPopupMenu() {
  if (StateFlags & 2) return;
  Popup = std::make_unique<TPlayerPopupMenu>();
  TPlayerMenuItem& root = Popup->Root;
  AddStandardMenuItems(root);
  // Seven captions are used here, but an eighth must be present too: HideCharacter takes entry 7
  // as the text for showing the character again. With fewer, all the built-in English texts stay.
  if (MenuCaptions.size() > 7) {
    AboutItem->Caption = MenuCaptions[0];
    CloseItem->Caption = MenuCaptions[1];
    MuteItem->Caption = MenuCaptions[2];
    RunOnStartupItem->Caption = MenuCaptions[3];
    HideItem->Caption = MenuCaptions[4];
    StayOnTopItem->Caption = MenuCaptions[5];
    UninstallItem->Caption = MenuCaptions[6];
  }
  // The separator goes in first and each item is put before it, so records A and B give A, B,
  // separator and then the standard items. A record whose Parent matches no item in the tree does
  // not appear.
  if (!Menus.empty()) {
    std::vector<std::unique_ptr<TPlayerMenuItem>> top;
    top.push_back(Separator());
    std::vector<bool> placed(Menus.size(), false);
    for (int i = static_cast<int>(Menus.size()) - 1; i >= 0; --i) {
      if (placed[static_cast<size_t>(i)] || !Menus[static_cast<size_t>(i)]->Parent.empty()) continue;
      // Each one goes to the top, so the top-level items end up in record order.
      top.insert(top.begin(), MakeProjectMenuItem(i, placed));
    }
    // These items are moved into the root without Add, so their Parent has to be set by hand.
    for (auto& it : top) it->Parent = &root;
    root.Items.insert(root.Items.begin(), std::make_move_iterator(top.begin()), std::make_move_iterator(top.end()));
  }
  GiveFormsPopupMenu(Popup.get());
  StateFlags |= 2;
  SetPopupMenu(Popup.get());
}

// Bit 4 makes this run once. It is set only at the end, so a call made before the menu is built
// changes nothing and a later one can still do the work.
void TCustomKPFPlayer::UpdateStandardMenuItems() {
  if (StateFlags & 4) return;
  if (!StayOnTopItem) return;
  // The click handler toggles, so this relies on the item still being unchecked. The null sender
  // tells it not to redraw a frame.
  if (OptionEnabled(poStayOnTop)) {
    StayOnTopClick(nullptr);
    StayOnTopItem->Visible = !OptionEnabled(poHideStayOnTopItem);
  } else {
    StayOnTopItem->Visible = false;
  }
  DragAllowed = OptionEnabled(poDragging);
  AboutItem->Visible = !(StartsWith(Title, "ZEMI_GAGAH") || (TrailerFlags & 1));
  MuteItem->Visible = !Sounds.empty() && !OptionEnabled(poHideMuteItem);
  // With an error code, a failing lookup counts as "not there" instead of throwing.
  std::error_code ec;
  UninstallItem->Visible =
      std::filesystem::exists(player::ProgramFolder() + "unins000.exe", ec) && !OptionEnabled(poHideUninstallItem);
  // Combined with the present value, so an item that was hidden earlier is not brought back.
  HideItem->Visible = HideItem->Visible && !OptionEnabled(poHideHideItem);
  StateFlags |= 4;
}

void TCustomKPFPlayer::MenuItemClick(TPlayerMenuItem* Sender) {
  if (!Sender) return;
  RunScriptById(Sender->ScriptId, Sender);
}

void TCustomKPFPlayer::HideClick() {
  if (IsCharacterVisible())
    HideCharacter();
  else
    ShowCharacter();
}

// Showing also clears the mute, whether it came from hiding or from the Mute item.
void TCustomKPFPlayer::ShowCharacter() {
  SetCharacterVisible(true);
  if (HideItem) HideItem->Caption = MenuCaptions.size() > 7 ? MenuCaptions[4] : std::string("Hide");
  UnmuteCharacter();
}

void TCustomKPFPlayer::HideCharacter() {
  CloseBalloon();
  SetCharacterVisible(false);
  if (HideItem) HideItem->Caption = MenuCaptions.size() > 7 ? MenuCaptions[7] : std::string("Show");
  MuteCharacter();
}

// The new check state picks the branch. The two methods called then set the same state again,
// because hiding and showing the character call them without a click.
void TCustomKPFPlayer::MuteClick() {
  if (!MuteItem) return;
  MuteItem->Checked = !MuteItem->Checked;
  if (MuteItem->Checked)
    MuteCharacter();
  else
    UnmuteCharacter();
}

void TCustomKPFPlayer::MuteCharacter() {
  Mute();
  if (MuteItem) MuteItem->Checked = true;
}

void TCustomKPFPlayer::UnmuteCharacter() {
  CheckSoundDevice();
  if (MuteItem) MuteItem->Checked = false;
}

void TCustomKPFPlayer::AboutClick() { ShowAbout(); }

// An empty Description leaves the box's own text in place. The call returns only when the user
// closes the box.
void TCustomKPFPlayer::ShowAbout() {
  TfmTuvoViewerAbout about;
  if (!Description.empty()) about.Info->setPlainText(QString::fromLatin1(Description.c_str()));
  about.lblApp->setText(EditorVersion.empty()
                            ? QString("Screen Tuvo Design")
                            : QString::fromLatin1(("Screen Tuvo Design 2006 (" + EditorVersion + ")").c_str()));
  about.lblApp->adjustSize();
  about.lbAppName->setText(QString::fromLatin1(Title.c_str()));
  about.lbAppName->adjustSize();
  about.setWindowTitle(QString::fromLatin1(Title.c_str()));
  about.exec();
}

// The namespace is spelled out because inside the class the plain name finds this method, not the
// free function.
bool TCustomKPFPlayer::IsRunOnStartup() const { return tuvo::IsRunOnStartup(player::ProgramPath(), Title); }

void TCustomKPFPlayer::RunOnStartupClick() {
  // A preview never changes what the user's session starts.
  if (!RunOnStartupItem || IsPreview) return;
  const bool on = !RunOnStartupItem->Checked;
  // The mark shows what the system now holds, not what was asked for.
  SetRunOnStartup(player::ProgramPath(), Title, on);
  RunOnStartupItem->Checked = tuvo::IsRunOnStartup(player::ProgramPath(), Title);
}

// The toggled check mark is the state that the character window, the other forms and the balloon
// all follow. UpdateStandardMenuItems calls this with a null Sender at start.
void TCustomKPFPlayer::StayOnTopClick(TPlayerMenuItem* Sender) {
  if (!StayOnTopItem) return;
  StayOnTopItem->Checked = !StayOnTopItem->Checked;
  SetFormStyle(StayOnTopItem->Checked ? TFormStyle::fsStayOnTop : TFormStyle::fsNormal);
  SetFormsStayOnTop(StayOnTopItem->Checked);
  if (Balloon) Balloon->SetStayOnTop(StayOnTopItem->Checked);
  // Changing the style re-creates the window: it shows the frame again.
  if (Sender)
    if (TTuvoFrame* frame = CurrentFrame()) ShowFrame(PosX, PosY, frame, Current ? Current->MirrorSlot : 0);
  if (OnStayOnTopChanged) OnStayOnTopChanged(this);
  // The regions and the alpha level are given again because the re-created window has to receive
  // them anew.
  ReapplyRegions();
  SetAlphaLevel(AlphaLevel);
}

// Shutdown may free the menu item whose click led here; TPlayerMenuItem::Click runs a copy of the
// handler for that reason. The path is a local, so it outlives the shutdown.
void TCustomKPFPlayer::UninstallClick() {
  const std::string uninstaller = player::ProgramFolder() + "unins000.exe";
  Shutdown();
  OpenDocument(uninstaller);
}

void TCustomKPFPlayer::OpenDocument(const std::string& FileName) { platform::ShellOpen(FileName); }

}  // namespace tuvo
