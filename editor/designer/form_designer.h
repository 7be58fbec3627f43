// "Dynamic Form Editor": the modal window in which the user draws one dialog form
// with a toolbar of object tools, the list of the form's objects with an inspector,
// and a drawing surface showing the form as it will look when run.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "model/forms/form_design.h"

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QScrollArea;
class QToolBar;

namespace tuvo {

class TKPFEditor;
class TfmCustomForm;
struct TFormDesignerChoice;

namespace editor {

class TDesignCanvas;
class TObjectInspector;
class TRVHint;

class TfmEditForm : public QDialog {
 public:
  explicit TfmEditForm(QWidget* parent = nullptr);
  ~TfmEditForm() override;

  // Set by the opener before showing.
  int32_t FormId = 0;  // names a new form
  TKPFEditor* Editor = nullptr;
  // The project window's script chooser (tag in, answer out).
  std::function<void(int32_t& Tag)> OnEditScriptRequest;

  // Loads a form record stream for editing; raises EReadError on a damaged one.
  void ReadFormStream(const std::vector<uint8_t>& Records);
  std::vector<uint8_t> WriteFormStream() const { return design_.WriteFormStream(); }
  // The written form after Save.
  std::vector<uint8_t> ResultStream;
  TMyForm* FormObject() const { return design_.FormObject.get(); }
  TFormDesign& Design() { return design_; }

  // Makes the window ready to be shown: select tool, no selection, a new form when
  // none was read.
  void Prepare();
  void RepaintDesign();
  // A script event's editor: asks the project window; true when the id changed.
  bool EditScript(int32_t& ScriptId);
  std::string ScriptName(int32_t ScriptId) const;

  // The tools and the actions.
  void SelectTool(int Tool);
  void SaveForm();
  void PreviewForm();
  void DeleteObject();
  void SendToBack();
  void BringToFront();
  // The object list's choice.
  void ChooseListEntry(int Index);

  // The mouse and the keys on the canvas (canvas points).
  void CanvasPress(int X, int Y);
  void CanvasMove(bool LeftHeld, int X, int Y);
  void CanvasRelease();
  void CanvasNudge(int dX, int dY);

  // Unsaved changes: Save is enabled.
  bool Modified() const;

  // The preview window while it is up (tests close it); the balloon beside it.
  std::function<void(TfmCustomForm& Preview, TRVHint* Balloon)> OnPreviewShown;

  TDesignCanvas* Canvas = nullptr;
  QScrollArea* PNFormPreview = nullptr;
  TObjectInspector* Properties = nullptr;
  QComboBox* CBObjects = nullptr;
  QToolBar* CurrentObject = nullptr;
  std::vector<QAction*> ToolItems;  // by tool number
  QAction* actDeleteObject = nullptr;
  QAction* actSaveForm = nullptr;
  QAction* actPreviewForm = nullptr;
  QAction* actSendtoback = nullptr;
  QAction* actBringToFront = nullptr;
  QMenu* PU = nullptr;

  // Escape and the close button: while there are unsaved changes, ask first.
  void reject() override;

 private:
  bool MayClose();
  void FillList();
  void ShowInspected(TMyObject* Object);
  void UpdateActions();

  TFormDesign design_;
};

// The designer on a new or an existing form of a project window; on OK the choice
// holds the written records and the form's name.
bool RunFormDesigner(QWidget* Parent, TFormDesignerChoice& Choice);

}  // namespace editor
}  // namespace tuvo
