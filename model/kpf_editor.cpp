/*
 * Keeps the editor's project records findable and in order: it resets the editor's own caches,
 * looks records up by id or name, sorts animations and creates new ones. Lookups scan from the
 * end, so the last of several matches wins. A new animation gets its id and name here before
 * AddAnimation takes it, because that call sorts by name. Target settings feed the default names
 * and can be reloaded at run time.
 */
#include "model/kpf_editor.h"

#if TUVO_DESIGN_TIME

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "util/rv_bitmap.h"
#include <utility>

#include "model/action_list.h"
#include "model/cursors.h"
#include "model/frame_operations.h"
#include "model/target_settings.h"

namespace tuvo {

TEditorServices& EditorServices() {
  static TEditorServices services;
  return services;
}

TKPFEditor::TKPFEditor() : Plugins(std::make_shared<TKPFPlugins>()), ActionCatalogue(EditorActionCatalogue()) {
  NextAnimationId = 1;
  Browser->OnSelectItem = [this](TRVThumbnailItem* item, bool selected) { BrowserSelectItem(item, selected); };
  Browser->OnGetThumbnail = [this](TRVThumbnailItem* item, QRect& bounds, const QRect& rect, QImage& target) {
    BrowserGetThumbnail(item, bounds, rect, target);
  };
}

TKPFEditor::~TKPFEditor() = default;

// The base part goes first, then what only the editor holds. Plugins, ActionCatalogue and
// UpdateLock keep their values.
void TKPFEditor::Clear() {
  TKPF::Clear();
  Breakpoints.clear();
  VariablesCache.Clear();
  ScratchStream.Clear();
  KeptSections.clear();
  CachedPool.clear();
  CursorImages.clear();
}

void TKPFEditor::BuildCursorImages(std::vector<QImage>& ImageList) const { tuvo::BuildCursorImages(*Cursors, ImageList); }

// Calling an empty std::function would throw, hence the test.
void TKPFEditor::Notify(uint8_t Code, const CommandParam& Param1, const CommandParam& Param2) {
  if (OnCommand) OnCommand(this, Code, Param1, Param2);
}

TTuvoEvent* TKPFEditor::AnimationById(int32_t Id) const {
  for (auto it = Animations.rbegin(); it != Animations.rend(); ++it)
    if ((*it)->Id == Id) return it->get();
  return nullptr;
}

void TKPFEditor::SortAnimations() {
  // Exchange sort, as the stored order of equal names depends on it.
  const size_t n = Animations.size();
  auto greater = [this](size_t i, size_t j) { return Animations[i]->Name.compare(Animations[j]->Name) > 0; };
  // Tests every neighbouring pair except the one with the last record. For B, D, E, C the head is
  // in order, and the single pass gives B, C, E, D and then B, C, D, E.
  bool sortedHead = true;
  for (size_t i = 1; sortedHead && i + 1 < n; ++i) sortedHead = !greater(i - 1, i);
  if (sortedHead) {
    // Only the last record can be out of place (one was just appended): the exchange
    // sort then swaps with the last place alone, so one pass gives its exact result.
    for (size_t i = 0; i + 1 < n; ++i)
      if (greater(i, n - 1)) std::swap(Animations[i], Animations[n - 1]);
  } else {
    for (size_t i = 0; i + 1 < n; ++i)
      for (size_t j = i + 1; j < n; ++j)
        if (greater(i, j)) std::swap(Animations[i], Animations[j]);
  }
  // Sorting moves records but not their addresses, so Current still identifies its record and only
  // the index is looked up again. A Current no longer in the list becomes null with index -1.
  if (Current != nullptr) {
    CurrentIndex = -1;
    for (size_t i = 0; i < n; ++i)
      if (Animations[i].get() == Current) CurrentIndex = static_cast<int32_t>(i);
    if (CurrentIndex < 0) Current = nullptr;
  }
}

int32_t TKPFEditor::AnimationIndexById(int32_t Id) const {
  for (size_t i = Animations.size(); i-- > 0;)
    if (Animations[i]->Id == Id) return static_cast<int32_t>(i);
  return -1;
}

// Not virtual: a call through a TKPF pointer runs the base lookup, which returns the first match.
TTuvoScript* TKPFEditor::ScriptById(int32_t Id) const {
  for (size_t i = Scripts.size(); i-- > 0;)
    if (Scripts[i]->Id == Id) return Scripts[i].get();
  return nullptr;
}

int32_t TKPFEditor::ScriptIndexById(int32_t Id) const {
  if (Id < 0) return -1;
  for (size_t i = Scripts.size(); i-- > 0;)
    if (Scripts[i]->Id == Id) return static_cast<int32_t>(i);
  return -1;
}

TTuvoScript* TKPFEditor::ScriptByName(const std::string& Name) const {
  for (size_t i = Scripts.size(); i-- > 0;)
    if (SameText(Scripts[i]->Name, Name)) return Scripts[i].get();
  return nullptr;
}

// The pointers stay owned by Scripts. Script i stands at entry i + 1.
void TKPFEditor::GetScriptList(std::vector<std::pair<std::string, TTuvoScript*>>& Strings) const {
  Strings.clear();
  Strings.emplace_back(std::string(), nullptr);
  for (const auto& script : Scripts) Strings.emplace_back(script->Name, script.get());
}

// With NextAnimationId 5 and ids 5 and 6 taken, the new id is 7 and NextAnimationId becomes 8.
// Without a name or caption it is called "_7".
int32_t TKPFEditor::NewAnimation(uint16_t Group, const std::string& Name) {
  int32_t id = std::max(NextAnimationId, 0);
  while (AnimationIndexById(id) >= 0) ++id;
  auto animation = NewTuvoEvent();
  animation->Id = id;
  animation->Group = Group;
  if (!Name.empty()) {
    animation->Name = Name;
  } else {
    // An event kind the settings do not list gives no caption rather than an error.
    std::string caption;
    if (Plugins && Group < Plugins->EventList.size()) caption = Plugins->EventList[Group].Caption;
    animation->Name = caption + "_" + std::to_string(id);
  }
  NextAnimationId = id + 1;
  return AddAnimation(std::move(animation));
}

bool TKPFEditor::ScriptsUseAction(int32_t ActionId) const {
  for (const auto& script : Scripts)
    if (ScriptUsesAction(*script, ActionId, Scripts)) return true;
  return false;
}

// Plugins already points to the new object while the file is read; an error from LoadFromFile
// passes on before OnPluginsLoaded is called.
void TKPFEditor::LoadPluginSettings(const std::string& FileName) {
  Plugins.reset();
  Plugins = std::make_shared<TKPFPlugins>();
  Plugins->LoadFromFile(FileName);
  if (OnPluginsLoaded) OnPluginsLoaded(this);
}

// The tuvo:: prefix is needed, since the member's own name hides the free function.
void TKPFEditor::RemoveUnusedImages() { tuvo::RemoveUnusedImages(*this); }

void TKPFEditor::MergeDuplicateImages() { tuvo::MergeDuplicateImages(*this); }

}  // namespace tuvo

#endif
