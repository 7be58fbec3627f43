// The form designer's object inspector: one row per published property of the
// inspected object, from the kind's property table. Numbers and texts are typed,
// Booleans and enumerations chosen from a list, and sets, fonts, item lists,
// pictures, pages, movies, colours and scripts open their editors.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "model/forms/form_properties.h"

namespace tuvo::editor {

class TObjectInspector : public QTableWidget {
 public:
  explicit TObjectInspector(QWidget* parent = nullptr);

  // Design, when given, is where a typed name must be free.
  void Inspect(TMyObject* Object, const TFormDesign* Design = nullptr);
  TMyObject* Inspected() const { return object_; }
  // Reads every value again.
  void Refresh();
  void Clear();

  // Sets a property from its text as typed or chosen; a refused value is shown to
  // the user and the old one stays (false).
  bool SetText(const std::string& Property, const QString& Text);
  // Opens the editor of a set, object-valued, colour or script property; true when
  // it changed the object.
  bool Edit(const std::string& Property);
  QString Text(const std::string& Property) const;
  QWidget* Editor(const std::string& Property) const;

  std::function<void()> OnChanging;
  std::function<void()> OnChanged;
  // A script property's editor: ScriptId holds the current id and, when it returns
  // true, the new one.
  std::function<bool(int32_t& ScriptId)> OnEditScript;
  std::function<void(int32_t ScriptId, std::string& Name)> ScriptName;

 private:
  struct Row {
    const TPublishedProperty* Property;
    QWidget* Editor;
  };
  const Row* Find(const std::string& name) const;
  void ShowValue(const Row& row);
  void Changed();

  TMyObject* object_ = nullptr;
  const TFormDesign* design_ = nullptr;
  std::vector<Row> rows_;
};

}  // namespace tuvo::editor
