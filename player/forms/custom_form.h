// The window of one dialog form at run time (and the editor's preview of it, which
// sets no script handler): built from the form's records, it makes
// the objects' controls when first shown, keeps records and controls in step, runs
// the form's and the objects' scripts through one handler, lets scripts read and set
// object properties by number, and submits and resets the form.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/forms/tuvo_form.h"
#include "platform/desktop.h"

namespace tuvo {

// A Boolean as the scripts receive it.
TVariant BooleanValue(bool b);
// An optional leading "-" followed by one or more digits.
bool IsNumber(const std::string& S);
// The items of a comma text: separated by commas or blanks, "quoted" items keep both
// (the model's reader, model/comma_text.cpp).
TStrings ParseCommaText(const std::string& Text);
std::string MakeCommaText(const TStrings& Items);

// Where a form of that position goes (values 8..16); others keep Current.
platform::Point FormPlacement(uint8_t Position, int Width, int Height, const platform::Rect& Screen,
                              const platform::Rect& WorkArea, platform::Point Current);

// The query of a submit: name=value of every object sent, "&" between, both
// percent-encoded.
std::string BuildSubmitQuery(const TMyObjectList& Objects);
// What a submit opens: ActionURL "?" query, only for http, https and mailto
// addresses; empty for anything else (and for "SMTP").
std::string SubmitTarget(const std::string& ActionURL, const std::string& Query);

class TfmCustomForm : public TFormWindow {
 public:
  TfmCustomForm();
  ~TfmCustomForm() override;

  // Builds the window from a form record stream; raises EReadError on a damaged
  // stream after taking what came before the damage.
  TMyForm* LoadFromStream(const std::vector<uint8_t>& Records);
  // 0 show, 1 modal (returns when the window closes), 2 show and bring to the front.
  void ShowForm(uint8_t Mode);
  TMyObject* FindObject(const std::string& Name) const;
  bool SetObjectProperty(const std::string& ObjectName, uint8_t Code, const TVariant& Value);
  void GetObjectProperty(const std::string& ObjectName, uint8_t Code, TVariant& Value);
  void SetBackgroundClickScript(int32_t ScriptId) { BackgroundClickScript = ScriptId; }
  void Submit();
  void Reset();
  void DoObjectEvent(int32_t ScriptId, void* Sender, const std::string& ObjectName);
  void ClearObjects();
  void CreateControls();
  void MakeBalloonShape();

  // Window operations of the engine.
  bool IsVisible() const;
  void Close();
  // Asks the window to close once the current event is done.
  void PostClose();
  void BringToFront();
  void SetStayOnTop(bool OnTop);
  // The shape of a borderless or balloon form again, keyed by its picture's
  // top-left pixel.
  void ReapplyShape();
  QWidget* Widget() const { return window_.get(); }
  // The control made for an object; none before the form was first shown.
  QWidget* Control(const TMyObject* Object) const;
  // The picture the background shows.
  const QImage& BackgroundImage() const { return backgroundImage_; }

  TMyObjectList Objects;
  TMyForm* FormObject = nullptr;
  std::string FormName;
  std::string ActionURL;
  int32_t OnShowScript = -1, OnCloseScript = -1, OnClickScript = -1;
  int32_t BackgroundClickScript = 0;
  bool Dragable = false;
  bool ControlsCreated = false;

  std::function<void(int32_t ScriptId, void* Sender, const std::string& FormName, const std::string& ObjectName)>
      OnScript;
  TMyFlashFile::TDownload OnFlashDownload;
  std::function<void(TfmCustomForm* Sender)> OnClosed;
  // Pops the character's menu up (a right click on a form that asks for it).
  std::function<void()> OnPopupMenu;
  // True when a modal show should give up waiting (the program is ending).
  std::function<bool()> EndModal;
  // The script engine's memory stream of a reference number (picture codes 20, 21).
  std::function<const std::vector<uint8_t>*(int32_t Number)> StreamByNumber;
  // Opens a submitted address (the shell by default).
  std::function<bool(const std::string& Target)> OpenTarget;

  // Entry points of the window's own events (the widgets call them).
  void FormShow();
  void FormClose();
  void BackgroundMouseDown(int X, int Y);
  void BackgroundMouseMove(int GlobalX, int GlobalY);
  void BackgroundClick();

 private:
  struct Widgets;
  void ApplyFormObject();
  void CreateControl(size_t Index);
  void SyncControl(size_t Index);
  void DoClick(TMyObject& Object, TScriptSlot Slot);
  void ButtonClick(TMyButtonBase& Object);
  void ApplyCursor(QWidget* Control, int16_t Cursor);
  void NavigateWeb(TMyHTML& Page, const std::string& Target);
  void WebDocumentComplete(size_t Index);
  size_t IndexOf(const TMyObject* Object) const;
  bool SetProperty(TMyObject& Object, uint8_t Code, const TVariant& Value);

  std::unique_ptr<QWidget> window_;
  QWidget* background_ = nullptr;
  QImage backgroundImage_;
  std::vector<QPointer<QWidget>> controls_;
  int dragX_ = 0, dragY_ = 0;
  bool fullScreen_ = false;
  // Expires with the window: handlers check it after running a script, which may
  // have freed the form.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};


}  // namespace tuvo
