/*
 * Holds a project's animations, forms, menus, sounds, scripts and variables, and gives the editor
 * and the player their common ground for selecting, looking up and changing them. A load reads the
 * file into memory and passes it to LoadFromStream, which a descendant must supply, as with the
 * other methods that raise EAbstractError here. Selection is kept both as an index and as a
 * pointer derived from it, so SelectAnimation has to run when the list changes under them. In the
 * design-time build, changes are announced through optional handlers, each tested before it is
 * called.
 */
#include "model/kpf.h"

#include <cctype>
#include <cstdio>

#include "model/cursors.h"
#include "platform/desktop.h"
#include "util/file_helpers.h"
#include "util/report.h"
#include "util/settings.h"

namespace tuvo {

const char* const kStandardMenuCaptions[8] = {"About", "Close",       "Mute",      "Run On Startup",
                                              "Hide",  "Stay On Top", "Uninstall", "Show"};

std::function<bool()> TKPF::SoundDeviceAvailable;
#if TUVO_DESIGN_TIME
std::function<bool(const std::string&)> TKPF::ConfirmDeleteSound;
std::function<std::string(const std::string&)> TKPF::Translate;
std::function<std::string()> TKPF::EditorFolder;
#endif

// Compares byte by byte, so texts of different length are never equal. The casts matter because
// tolower is undefined for negative char values.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

namespace {

// With sign 1 or -1 this adds or subtracts. If either value holds alternative 2 or 3 of the
// variant, the sum is made in double and then converted, so fractions take part. Otherwise it is
// made in 64 bits and narrowed, so 2147483647 plus 1 wraps to -2147483648.
int32_t VariantSum(const TVariant& a, const TVariant& b, int sign) {
  if (a.index() == 2 || b.index() == 2 || a.index() == 3 || b.index() == 3)
    return VarToInt(TVariant(VarToDouble(a) + sign * VarToDouble(b)));
  return static_cast<int32_t>(static_cast<int64_t>(VarToInt(a)) + sign * static_cast<int64_t>(VarToInt(b)));
}

#if TUVO_DESIGN_TIME
std::string Tr(const std::string& text) { return TKPF::Translate ? TKPF::Translate(text) : text; }

std::string FileNamePart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}
#endif

}  // namespace

TKPF::TKPF() : Cursors(std::make_shared<TRVCursorList>()) { CheckSoundDevice(); }

TKPF::~TKPF() {
  Media1.reset();
  // A descendant's destructor runs its own Clear first; this one frees the rest.
  TKPF::Clear();
  // Clear does not touch this list, so the extracted files outlive a Clear and are removed with
  // the object.
  for (const std::string& file : ExtractedFiles) std::remove(file.c_str());
}

// Works out the next position from the current one and the movement type without storing it in
// PosX and PosY. Both follow flags are reset first, so they describe this call alone; without an
// animation X and Y keep the caller's values.
void TKPF::GetNextPosition(TTuvoEvent* Animation, int32_t& X, int32_t& Y) {
  FollowingMouse = false;
  FollowingWindow = false;
  if (!Animation) return;
  const auto& params = Animation->MovementParams;
  // A missing parameter counts as 0, so a movement with an empty list stays where it is.
  TVariant p0 = params.size() > 0 ? params[0] : TVariant(int32_t{0});
  TVariant p1 = params.size() > 1 ? params[1] : TVariant(int32_t{0});
  switch (Animation->MovementType) {
    case mtLeft: X = VariantSum(PosX, p0, -1); Y = PosY; break;
    case mtRight: X = VariantSum(PosX, p0, 1); Y = PosY; break;
    case mtDown: X = PosX; Y = VariantSum(PosY, p0, 1); break;
    // Y grows downwards, so moving up subtracts: from 100 with a step of 5 it gives 95.
    case mtUp: X = PosX; Y = VariantSum(PosY, p0, -1); break;
    case mtFree: X = VariantSum(PosX, p0, 1); Y = VariantSum(PosY, p1, 1); break;
    // The parameters are offsets from the pointer here, and the project's own position plays no
    // part.
    case mtFollowMouse: {
      platform::Point mouse = platform::Desktop().MousePos();
      X = VariantSum(mouse.x, p0, 1);
      Y = VariantSum(mouse.y, p1, 1);
      FollowingMouse = true;
      break;
    }
    case mtFollowWindow: X = PosX; Y = PosY; FollowingWindow = true; break;
    default: X = PosX; Y = PosY; break;
  }
}

void TKPF::Clear() {
  try {
    NextFormId = 1;
    NextScriptId = 1;
    NextVariableId = 1;
    NextAnimationId = 1;
    ProjectGuid.clear();
    SecondId.clear();
    // Current points at an element of Animations, so it is dropped before the animations are
    // disposed.
    Current = nullptr;
    CurrentIndex = -1;
    ImagePool.clear();
    for (auto& animation : Animations) DisposeTuvoEvent(animation);
    Animations.clear();
    Forms.clear();
    Menus.clear();
    Sounds.clear();
    Playlists.clear();
    Scripts.clear();
    Variables.clear();
#if TUVO_DESIGN_TIME
    // The handler finds the collections already empty, but the build settings below still hold
    // their old values.
    if (OnCleared) OnCleared(0);
    BuildTitle = "Screen Tuvo";
    BuildDescription.clear();
    BuildIconKeyColour = -1;
    BuildOptions = 0;
    BuildVersion = kDefaultBuildVersion;
    AppName = "Deskling Title";
    Publisher = "Your company name";
    PublisherWebSite = "http://www.example.com";
    ProgramGroup = "Deskling";
    InstallerLanguage = 0;
    LicenseFile.clear();
    // Trailing slashes are stripped so that the path gets exactly one: "/opt/app//" gives
    // "/opt/app/Installer/Setup.exe".
    std::string folder = EditorFolder ? EditorFolder() : GetProgramFolder();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    SetupFile = folder + "/Installer/Setup.exe";
    InstallerOptions = 0;
    BuildFiles.clear();
    AdditionalFiles.clear();
    BuildIcon.reset();
#else
    WindowRegion.clear();
    Title = "Screen Tuvo Viewer";
    Description.clear();
    StateFlags = 0;
#endif
    MenuCaptions.clear();
    LoopCounter = 0;
    // The list is emptied in place and not replaced, so other holders of the shared pointer see it
    // cleared too.
    Cursors->Clear();
  } catch (...) {
    // Clearing never fails for the caller.
  }
}

void TKPF::Reserved() { throw EAbstractError(); }
void TKPF::PlayFrameSounds(TTuvoFrame*) { throw EAbstractError(); }
void TKPF::ShowFrame(int32_t, int32_t, TTuvoFrame*, int32_t) { throw EAbstractError(); }
void TKPF::StartAnimation() { throw EAbstractError(); }
void TKPF::LoadFromStream(TStream&) { throw EAbstractError(); }
void TKPF::StopAnimation() { throw EAbstractError(); }

// The result is the new Muted state, so true means that no sound device is available. Without a
// handler a device is assumed.
bool TKPF::CheckSoundDevice() {
  Muted = SoundDeviceAvailable ? !SoundDeviceAvailable() : false;
  return Muted;
}

void TKPF::Mute() {
  Muted = true;
  StopSounds();
}

void TKPF::StopSounds() {
  Wave1.reset();
  Media1.reset();
  Wave2.reset();
  Media2.reset();
}

int32_t TKPF::AddAnimation(std::unique_ptr<TTuvoEvent> Animation) {
  // The plain pointer is taken before the move, since the parameter is empty afterwards and the
  // handler still needs the animation.
  TTuvoEvent* added = Animation.get();
  Animations.push_back(std::move(Animation));
#if TUVO_DESIGN_TIME
  if (OnAnimationAdded) OnAnimationAdded(added);
#else
  (void)added;
#endif
  return static_cast<int32_t>(Animations.size()) - 1;
}

std::unique_ptr<TRVPersistentStream> TKPF::CreateCursorStreamer() {
  auto streamer = std::make_unique<TRVPersistentStream>();
  streamer->WriteAll = true;
  streamer->Names.assign(std::begin(kCursorStreamNames), std::end(kCursorStreamNames));
  return streamer;
}

#if TUVO_DESIGN_TIME
void TKPF::BeginUpdate() { throw EAbstractError(); }
void TKPF::EndUpdate() { throw EAbstractError(); }
#endif

TTuvoMenu* TKPF::Menu(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= Menus.size()) return nullptr;
  return Menus[static_cast<size_t>(Index)].get();
}

// The index is checked on each call because the list may have shrunk since the selection.
TTuvoEvent* TKPF::CurrentAnimation() const {
  if (CurrentIndex < 0 || static_cast<size_t>(CurrentIndex) >= Animations.size()) return nullptr;
  return Animations[static_cast<size_t>(CurrentIndex)].get();
}

TTuvoFrame* TKPF::CurrentFrame() {
  TTuvoEvent* animation = CurrentAnimation();
  if (!animation || animation->Frames.empty()) return nullptr;
#if TUVO_DESIGN_TIME
  // In the editor each animation keeps its own frame index, and -1 is turned into 0 for good by
  // this read. An index past the end gives no frame.
  if (animation->FrameIndex == -1) animation->FrameIndex = 0;
  int32_t index = animation->FrameIndex;
  if (index < 0 || static_cast<size_t>(index) >= animation->Frames.size()) return nullptr;
#else
  if (FrameIndex < 0) return nullptr;
  // The player has one frame index for the project and holds it at the last frame: index 10 with 4
  // frames gives frame 3.
  size_t index = std::min(static_cast<size_t>(FrameIndex), animation->Frames.size() - 1);
#endif
  return animation->Frames[static_cast<size_t>(index)].get();
}

// Searches from the end, so of several animations with the same name the last one is found.
int32_t TKPF::AnimationIndexByName(const std::string& Name) const {
  for (size_t i = Animations.size(); i-- > 0;)
    if (SameText(Animations[i]->Name, Name)) return static_cast<int32_t>(i);
  return -1;
}

// A negative id stands for no script. The search runs forwards, so the first of equal ids is
// taken, unlike in the form lookups.
TTuvoScript* TKPF::ScriptById(int32_t Id) const {
  if (Id < 0) return nullptr;
  for (const auto& s : Scripts)
    if (s->Id == Id) return s.get();
  return nullptr;
}

TTuvoForm* TKPF::FormById(int32_t Id) const {
  if (Id < 0) return nullptr;
  for (size_t i = Forms.size(); i-- > 0;)
    if (Forms[i]->Id == Id) return Forms[i].get();
  return nullptr;
}

TTuvoForm* TKPF::FormByName(const std::string& Name) const {
  for (size_t i = Forms.size(); i-- > 0;)
    if (SameText(Forms[i]->Name, Name)) return Forms[i].get();
  return nullptr;
}

TTuvoVariable* TKPF::VariableById(int32_t Id) const {
  int32_t index = VariableIndexById(Id);
  return index < 0 ? nullptr : Variables[static_cast<size_t>(index)].get();
}

// Negative ids are compared like any others here, without the early exit of the script and form
// lookups.
int32_t TKPF::VariableIndexById(int32_t Id) const {
  for (size_t i = 0; i < Variables.size(); ++i)
    if (Variables[i]->Id == Id) return static_cast<int32_t>(i);
  return -1;
}

TTuvoVariable* TKPF::VariableByName(const std::string& Name) const {
  for (size_t i = Variables.size(); i-- > 0;)
    if (SameText(Variables[i]->Name, Name)) return Variables[i].get();
  return nullptr;
}

// An index outside the list falls back to the first animation, so asking for 7 among 3 selects 0.
// Only an empty list leaves nothing selected.
void TKPF::SelectAnimation(int32_t Index) {
  if (Animations.empty()) {
    CurrentIndex = -1;
  } else if (Index >= 0 && static_cast<size_t>(Index) < Animations.size()) {
    CurrentIndex = Index;
  } else {
    CurrentIndex = 0;
  }
  Current = CurrentAnimation();
#if TUVO_DESIGN_TIME
  // The handler receives the index as asked for, which differs from CurrentIndex after a fallback.
  if (OnSelect) OnSelect(Index);
#endif
}

// The handler runs on every call, also when the flag is cleared or keeps its value.
void TKPF::SetModified(bool Value) {
  Modified = Value;
#if TUVO_DESIGN_TIME
  if (OnChange) OnChange(this);
#endif
}

void TKPF::RebuildMenus() {
#if TUVO_DESIGN_TIME
  if (OnMenuRebuildBegin) OnMenuRebuildBegin(0);
  // One removal is announced per menu now in the list, before the first addition. The handler gets
  // no menu, so a listener can only count the calls.
  for (size_t i = 0; i < Menus.size(); ++i)
    if (OnMenuRemoved) OnMenuRemoved(0);
  for (const auto& menu : Menus)
    if (OnMenuAdded) OnMenuAdded(menu.get());
  if (OnMenuRebuildEnd) OnMenuRebuildEnd(0);
#endif
}

bool TKPF::OptionEnabled(int Index) const {
  if (Index < 0) return false;
  // Only a byte of exactly 1 switches an option on. An option beyond the stored bytes takes its
  // default from the line below, where three are on.
  if (static_cast<size_t>(Index) < Options.Bytes().size()) return Options.Bytes()[static_cast<size_t>(Index)] == 1;
  return Index == poDragging || Index == poTrayIcon || Index == poNoDesktopRepaint;
}

void TKPF::AddURLFrame(const std::string& URL) {
  TTuvoEvent* animation = CurrentAnimation();
  if (!animation) return;
  auto frame = NewTuvoFrame();
  frame->Kind = fkURL;
  frame->URL = URL;
  frame->Picture = NewURLPicture();
  animation->Frames.push_back(std::move(frame));
  SetModified(true);
}

void TKPF::LoadFromFile(const std::string& FileName) {
  try {
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    // The read starts at the first byte, wherever filling the stream left its position.
    stream.SetPosition(0);
    LoadFromStream(stream);
  } catch (...) {
    // The failure is reported and then passed on, so a caller must still expect the exception.
    ReportError("Error decoding file");
    throw;
  }
  // Reading a project leaves large buffers behind; give their memory back.
  TrimWorkingSet();
}

void TKPF::AddSystemVariables() { tuvo::AddSystemVariables(Variables, VariableHandlers); }

#if TUVO_DESIGN_TIME
// Collects the users of the sound, asks if there are any, then removes the references, the sound
// itself and the gap in the numbering. Frames refer to sounds by index and are updated; scripts
// are only searched by file name and keep their lines.
void TKPF::DeleteSound(int32_t Index) {
  if (Sounds.empty() || Index < 0 || static_cast<size_t>(Index) >= Sounds.size()) return;
  std::string users;
  auto addLine = [&users](const std::string& line) {
    if (!users.empty()) users += "\n";
    users += line;
  };
  for (const auto& animation : Animations)
    for (size_t f = 0; f < animation->Frames.size(); ++f)
      for (const auto& ref : animation->Frames[f]->Sounds)
        if (ref->Index == Index) {
          addLine(" - Animation title:" + animation->Name + " frame " + std::to_string(f));
          // One line per frame is enough, however often the frame plays the sound.
          break;
        }
  std::string soundName = FileNamePart(Sounds[static_cast<size_t>(Index)]->FileName);
  for (const auto& script : Scripts)
    for (const auto& line : script->Lines) {
      // The name is read from offset 4 of the parameters, so a buffer of 4 bytes or fewer holds
      // none.
      if (line->ActionId != 19 || line->ParamSize() <= 4) continue;
      int32_t at = 4;
      if (SameText(ReadStringFromBuffer(line->Params, at), soundName)) {
        addLine(" - Script:" + script->Name);
        break;
      }
    }
  if (!users.empty()) {
    std::string question = Tr("The sound file are used by") + "\n\n" + users + "\n\n" +
                           Tr("Are you sure want to delete this sound");
    // A sound in use is kept when no handler is set to confirm it; an unused one goes without a
    // question.
    if (!ConfirmDeleteSound || !ConfirmDeleteSound(question)) return;
  }
  // This must come before the renumbering: a reference to the next sound takes over the value
  // Index there and would then be erased as well.
  for (const auto& animation : Animations)
    for (const auto& frame : animation->Frames)
      std::erase_if(frame->Sounds, [Index](const auto& ref) { return ref->Index == Index; });
  Sounds.erase(Sounds.begin() + Index);
  for (const auto& animation : Animations)
    for (const auto& frame : animation->Frames)
      for (const auto& ref : frame->Sounds)
        if (ref->Index > Index) {
          // After deleting sound 2, a reference to 3 becomes 2 and finds the same sound, since the
          // list has already closed up. Its file name is refreshed from that entry.
          --ref->Index;
          if (static_cast<size_t>(ref->Index) < Sounds.size())
            ref->FileName = Sounds[static_cast<size_t>(ref->Index)]->FileName;
        }
  if (OnSoundDeleted) OnSoundDeleted(Index);
  SetModified(true);
}
#else
int32_t TKPF::CurrentAnimationWidth() const {
  TTuvoEvent* a = CurrentAnimation();
  return a ? a->Width : 0;
}

int32_t TKPF::CurrentAnimationHeight() const {
  TTuvoEvent* a = CurrentAnimation();
  return a ? a->Height : 0;
}

bool TKPF::IsAnimating() const { return FrameTimer && FrameTimer->Enabled() && !Animations.empty(); }

int32_t TKPF::AnimationIndexById(int32_t Id) const {
  for (size_t i = Animations.size(); i-- > 0;)
    if (Animations[i]->Id == Id) return static_cast<int32_t>(i);
  return -1;
}

// An event without a script is covered by ScriptById, which gives null for a negative or unknown
// id.
TTuvoScript* TKPF::EventScript(int N) const {
  TTuvoEvent* a = CurrentAnimation();
  if (!a || N < 0 || N >= kEventScriptCount) return nullptr;
  return ScriptById(a->EventScripts[static_cast<size_t>(N)]);
}

// Index is written only when a menu is found, so the caller must test the result before using it.
TTuvoMenu* TKPF::FindMenu(const std::string& Name, int32_t& Index) const {
  for (size_t i = Menus.size(); i-- > 0;)
    if (SameText(Menus[i]->Name, Name)) {
      Index = static_cast<int32_t>(i);
      return Menus[i].get();
    }
  return nullptr;
}
#endif

}  // namespace tuvo
