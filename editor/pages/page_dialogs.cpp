/*
 * Holds one program-wide pointer to the dialogs in use and supplies a fallback while it is null.
 * The fallback shows one message per request and answers false, so a page that asks for a dialog
 * sees a Cancel.
 */
#include "editor/pages/page_dialogs.h"

#include "editor/translate_form.h"
#include "editor/user_prompts.h"

namespace tuvo {
namespace {

class UnavailableDialogs final : public IPageDialogs {
 public:
  bool EditMenuItem(QWidget*, TKPFEditor&, MenuItemForm&) override { return Unavailable(); }
  bool EditPlaylist(QWidget*, PlaylistForm&) override { return Unavailable(); }
  bool EditVariable(QWidget*, TKPFEditor&, VariableForm&) override { return Unavailable(); }
  bool EditScript(QWidget*, TKPFEditor&, ScriptEditorForm&) override { return Unavailable(); }
  bool EditForm(QWidget*, TKPFEditor&, FormDesignerForm&) override { return Unavailable(); }
  bool AssignSound(QWidget*, TKPFEditor&, int32_t) override { return Unavailable(); }
  void PreviewForm(QWidget*, TKPFEditor&, TTuvoForm&) override { Unavailable(); }

 private:
  static bool Unavailable() {
    AskUser().Message(TranslateQText(QStringLiteral("This window is not available in this version")),
                      MessageKind::Information);
    return false;
  }
};

// Built on first use and kept until the program ends, so a reference handed out earlier stays
// valid.
UnavailableDialogs& Default() {
  static UnavailableDialogs dialogs;
  return dialogs;
}

IPageDialogs* installed = nullptr;

}  // namespace

IPageDialogs& PageDialogs() { return installed ? *installed : Default(); }

// Ownership stays with the caller: the old pointer is returned, not deleted, and can be put back
// later.
IPageDialogs* SetPageDialogs(IPageDialogs* dialogs) {
  IPageDialogs* old = installed;
  installed = dialogs;
  return old;
}

}  // namespace tuvo
