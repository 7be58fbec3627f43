// The dialogs the project window's pages open: the menu-item, playlist and variable
// dialogs, the script editor, the form designer, the sound-assign dialog and the
// form preview. The pages fill one of these records, the dialog edits it and says
// whether the user pressed OK; tests answer with fakes.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/script.h"
#include "util/rv_bitmap.h"

class QWidget;

namespace tuvo {

class TKPFEditor;
class TTuvoForm;
class TTuvoScript;

// The script chooser: tag carries the request in and the answer out (0 a new script,
// 1 the script selected on the Scripts page, id + 2 choose starting at that script;
// afterwards the chosen id, -1 for none, 0 for no change).
using ScriptRequest = std::function<void(int32_t& tag)>;

// The pop-up menu item dialog.
struct MenuItemForm {
  QString caption;
  QStringList parents;  // "<Top Menu>", then every item's name but separators
  int parentIndex = 0;
  bool visible = false;
  bool enabled = false;
  bool transparent = false;
  int32_t colour = 0;  // the key colour, 0x00BBGGRR
  int32_t scriptId = -1;
  std::shared_ptr<TRVBitmap> picture;  // null or empty: no picture
  ScriptRequest editScript;            // the dialog's new-script button
};

struct PlaylistForm {
  QString title;
  QString description;
  QStringList available;  // animation names, then "<<" + playlist + ">>" entries
  QStringList selected;
  int16_t reserved = 0;
  bool random = false;
};

struct VariableForm {
  QString name;
  uint8_t type = 0;  // 0 number, 1 text
  QString value;
  QString currentName;  // empty for a new variable: the dialog's duplicate check skips it
};

// The script editor opened by the chooser.
struct ScriptEditorForm {
  QStringList names;  // the name box: "[Create New Script]", "[Select None]" first when choosing
  QString name;       // in: the script opened (empty: a new script); out: the chosen or typed name
  const TTuvoScript* script = nullptr;  // the script opened; null for a new one
  TKPFExeActionList lines;              // out: the edited lines
  int32_t trigger = 0;                  // in and out: the trigger box's index
  QStringList playProperties;
  // The chooser's request: the editor sets it to 0 when "[Create New Script]" is chosen.
  int32_t* requestTag = nullptr;
  // The name box changed (editing the Scripts page's selection follows it).
  std::function<void(const QString& name)> nameChanged;
};

struct FormDesignerForm {
  std::vector<uint8_t> records;  // in: the form's record stream (empty: a new form)
  QString formName;              // in and out
  int32_t formId = 0;            // the id a new form gets
  ScriptRequest editScript;
  std::vector<uint8_t> output;  // out: the designed form's record stream
};

class IPageDialogs {
 public:
  virtual ~IPageDialogs() = default;
  virtual bool EditMenuItem(QWidget* parent, TKPFEditor& project, MenuItemForm& form) = 0;
  virtual bool EditPlaylist(QWidget* parent, PlaylistForm& form) = 0;
  virtual bool EditVariable(QWidget* parent, TKPFEditor& project, VariableForm& form) = 0;
  virtual bool EditScript(QWidget* parent, TKPFEditor& project, ScriptEditorForm& form) = 0;
  virtual bool EditForm(QWidget* parent, TKPFEditor& project, FormDesignerForm& form) = 0;
  // Gives project sound soundIndex to frames of the animations; true on OK.
  virtual bool AssignSound(QWidget* parent, TKPFEditor& project, int32_t soundIndex) = 0;
  virtual void PreviewForm(QWidget* parent, TKPFEditor& project, TTuvoForm& form) = 0;
};

// The installed dialogs; until the real ones are installed each one says it is not
// available and answers Cancel.
IPageDialogs& PageDialogs();
// nullptr restores the default; returns the previous one.
IPageDialogs* SetPageDialogs(IPageDialogs* dialogs);

}  // namespace tuvo
