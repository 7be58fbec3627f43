// "Wizard": makes a new project from a template of "lib/template.xml" beside the
// editor. Page 0 chooses the template, the project's name and location; page 1 takes
// the template's inputs; the last page says the project is made and asks whether to
// preview or edit it.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/wizard.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tuvo {

// The animation input of a template: adds animations to the template's project at once.
class TfmAddAnm : public QWidget {
  Q_OBJECT
 public:
  TfmAddAnm(TKPFEditor& Editor, const QString& Title, QWidget* parent);
  // Chooses the event kind and the picture file of a new animation (the new-animation
  // dialog); false when cancelled. Unset: a picture file for a normal animation.
  static std::function<bool(QWidget* Parent, TKPFEditor& Editor, uint16_t& Group, std::string& FileName)>
      ChooseAnimation;
  void TBXAddAnmClick();

  QToolButton* TBXAddAnm = nullptr;
  QLabel* lblTitle = nullptr;
  QListWidget* LVItem = nullptr;

 private:
  TKPFEditor& editor_;
};

class TfmWizard : public QDialog {
  Q_OBJECT
 public:
  // Reads the templates; raises EReadError when "lib/template.xml" cannot be read.
  explicit TfmWizard(const std::string& EditorFolder, QWidget* parent = nullptr);

  QStackedWidget* PC = nullptr;
  QGroupBox* RGTemplate = nullptr;
  QButtonGroup* TemplateButtons = nullptr;
  QLineEdit* edProjectName = nullptr;
  QLineEdit* edLocation = nullptr;
  QScrollArea* SB = nullptr;
  QGroupBox* RG1 = nullptr;
  QRadioButton* rbPreview = nullptr;
  QRadioButton* rbEdit = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

  TKPFWizard Wizard;
  int CurrentPage() const { return page_; }
  void btnNextClick() { ChangePage(page_ + 1); }
  void btnBackClick() { ChangePage(page_ - 1); }
  // The chosen template, or none.
  TKPFWizardItem* ChosenTemplate() const;
  // The inputs' values of a template (created on first display).
  TStrings InputValues(TKPFWizardItem& Item) const;
  // Lets the template's "shellexecute" commands open web and mail addresses.
  std::function<void(const std::string& Address)> OpenAddress;

 private:
  struct Input {
    QLabel* Label = nullptr;
    QWidget* Control = nullptr;  // QLineEdit, or the TfmAddAnm panel
    QLineEdit* Edit = nullptr;
  };
  void ChangePage(int target);
  void ShowInputs(TKPFWizardItem& Item);
  void HideInputs(TKPFWizardItem& Item);
  void Finish();

  std::string editorFolder_;
  int page_ = 0;
  QWidget* inputs_ = nullptr;  // the scroll box's content
  std::map<TKPFWizardItem*, std::vector<Input>> shown_;
};

}  // namespace tuvo
