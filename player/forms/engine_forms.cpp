// The character engine's dialog forms: their windows are built from the records on
// first use and wired to this engine's scripts.
#include <QWindow>

#include "player/forms/custom_form.h"
#include "player/kpf_player.h"
#include "player/actions/http_actions.h"
#include "player/actions/stream_actions.h"
#include "player/application.h"
#include "player/menu_view.h"
#include "player/script_runner.h"

namespace tuvo {

namespace {

void SetFormPopupMenu(TfmCustomForm& window, TPlayerPopupMenu* menu) {
  if (!menu) {
    window.OnPopupMenu = nullptr;
    return;
  }
  // The menu may go before the form: its liveness token says whether it is still there.
  std::weak_ptr<int> alive = menu->Alive;
  window.OnPopupMenu = [menu, alive] {
    if (!alive.expired()) PopupAtCursor(*menu);
  };
}

// The window of a project's form, built from its records on first use; a damaged
// stream builds what came before the damage.
TfmCustomForm* FormWindowOf(TTuvoForm& form, TPlayerPopupMenu* popup) {
  if (!form.Window) {
    auto window = std::make_unique<TfmCustomForm>();
    SetFormPopupMenu(*window, popup);
    TTuvoForm* owner = &form;
    window->OnClosed = [owner](TfmCustomForm*) { owner->Shown = false; };
    try {
      window->LoadFromStream(form.Records());
    } catch (const EReadError&) {
      // What came before the damage is shown.
    }
    form.Window = std::move(window);
  }
  return dynamic_cast<TfmCustomForm*>(form.Window.get());
}

}  // namespace

TfmCustomForm* TCustomKPFPlayer::FormWindow(TTuvoForm* Form) {
  if (!Form) return nullptr;
  const bool fresh = !Form->Window;
  TfmCustomForm* window = FormWindowOf(*Form, Popup.get());
  if (fresh && window) {
    window->OnScript = [this](int32_t id, void* sender, const std::string& form, const std::string& object) {
      if (InShutdown()) return;
      TScriptRunner& r = Runner();
      r.IsPreview = IsPreview;
      r.ProjectFolder = ProjectFolder;
      r.RunScriptById(id, sender, form, object);
    };
    window->EndModal = [] { return player::ApplicationTerminated(); };
    // A Flash object's movie at an address: fetched while its download scripts report.
    window->OnFlashDownload = [this](const std::string& url, int32_t begin, int32_t data, int32_t end,
                                     int32_t error, std::vector<uint8_t>& movie, bool, int32_t& failed, int32_t) {
      failed = 0;
      THttpResult result = HttpRequestAndWait(ScriptRequestSpec(url));
      if (!result.Ok) {
        failed = result.Status != 0 ? result.Status : -1;
        TScriptRunner::SetLastError(failed, result.Error);
        // A server's refusal is the error script's; a lost connection only leaves no movie.
        if (result.Status != 0) RunScriptById(error, this);
        return;
      }
      RunScriptById(begin, this);
      movie = std::move(result.Body);
      RunScriptById(data, this);
      RunScriptById(end, this);
    };
    window->StreamByNumber = [this](int32_t number) -> const std::vector<uint8_t>* {
      const TMemoryStream* s = Runner().Streams().Find(number);
      return s ? &s->Bytes() : nullptr;
    };
    if (StayOnTopItem && StayOnTopItem->Checked) window->SetStayOnTop(true);
  }
  return window;
}

namespace {

TfmCustomForm* BuiltWindow(const TTuvoForm& form) { return dynamic_cast<TfmCustomForm*>(form.Window.get()); }

}  // namespace

int TCustomKPFPlayer::VisibleFormCount() const {
  int n = 0;
  for (const auto& f : Forms)
    if (TfmCustomForm* w = BuiltWindow(*f); w && w->IsVisible()) ++n;
  return n;
}

int TCustomKPFPlayer::PostCloseToVisibleForms() {
  int n = 0;
  for (const auto& f : Forms)
    if (TfmCustomForm* w = BuiltWindow(*f); w && w->IsVisible()) {
      w->PostClose();
      ++n;
    }
  return n;
}

void TCustomKPFPlayer::CloseFormWindows() {
  // Ids first: a close script may change the list.
  std::vector<int32_t> ids;
  for (const auto& f : Forms) ids.push_back(f->Id);
  for (int32_t id : ids)
    if (TTuvoForm* f = FormById(id))
      if (TfmCustomForm* w = BuiltWindow(*f); w && w->IsVisible()) w->Close();
}

void TCustomKPFPlayer::FocusShownForms() {
  for (const auto& f : Forms)
    if (TfmCustomForm* w = BuiltWindow(*f); w && f->Shown && w->IsVisible()) w->BringToFront();
}

void TCustomKPFPlayer::ShowFormModal(TTuvoForm* Form) {
  TfmCustomForm* w = FormWindow(Form);
  if (!w) return;
  Form->Shown = true;
  w->ShowForm(1);
}

void TCustomKPFPlayer::GiveFormsPopupMenu(TPlayerPopupMenu* Menu) {
  for (const auto& f : Forms)
    if (TfmCustomForm* w = BuiltWindow(*f)) SetFormPopupMenu(*w, Menu);
}

void TCustomKPFPlayer::SetFormsStayOnTop(bool OnTop) {
  for (const auto& f : Forms)
    if (TfmCustomForm* w = BuiltWindow(*f))
      w->SetStayOnTop(OnTop || (w->FormObject && w->FormObject->AlwaysOnTop));
}

void TCustomKPFPlayer::ReapplyFormRegions() {
  for (const auto& f : Forms)
    if (TfmCustomForm* w = BuiltWindow(*f); w && f->Shown) w->ReapplyShape();
}

bool TCustomKPFPlayer::OwnsInputTarget(QObject* Target) const {
  if (!Target) return false;
  for (const auto& f : Forms) {
    TfmCustomForm* w = BuiltWindow(*f);
    if (!w || !w->Widget()) continue;
    if (Target->isWindowType()) {
      if (Target == w->Widget()->windowHandle()) return true;
    } else if (auto* widget = qobject_cast<QWidget*>(Target); widget && widget->window() == w->Widget()) {
      return true;
    }
  }
  return false;
}

}  // namespace tuvo
