// The script editor's parameter panel: the hint of the focused line's action and one
// label and box per parameter, with Apply and Reset, and the browse buttons of the
// colour, set and font parameters.
#pragma once

#include <QFont>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/script_edit/parameter_rows.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tuvo {

class TActionScripts;
class TKPFActionItem;
struct TKPFExeAction;

// The colour and font choosers the browse buttons open; tests put their own in.
struct TParameterPickers {
  // Colour is a 0x00BBGGRR screen colour in and out.
  std::function<bool(QWidget* parent, int32_t& colour)> Colour;
  std::function<bool(QWidget* parent, QFont& font)> Font;
};
TParameterPickers& ParameterPickers();

class TParameterPanel : public QWidget {
 public:
  explicit TParameterPanel(QWidget* parent = nullptr);

  // Sets the panel up for Line (its catalogue item found by id) and loads its values;
  // Apply is disabled afterwards. Without an item the panel stays empty.
  void ShowParameterEditors(const TKPFExeAction& Line, const TActionScripts& Catalogue, const TKPF& Project,
                            const std::vector<std::string>& PlayProperties);
  void Clear();
  // The rows' tokens; Messages receives what the user must be told.
  std::vector<uint8_t> Tokens(std::vector<std::string>& Messages);
  bool Pending() const;  // a parameter changed since the panel was set up

  // Called when Apply or Reset is pressed.
  std::function<void()> OnApply;
  std::function<void()> OnReset;

  // The rows as the boxes hold them now.
  const std::vector<TParameterRow>& Rows();
  QComboBox* Box(int Row) const { return boxes_[static_cast<size_t>(Row)]; }
  QLabel* RowLabel(int Row) const { return labels_[static_cast<size_t>(Row)]; }
  QLabel* HintLabel() const { return hint_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* ResetButton() const { return reset_; }
  QToolButton* BrowseButton() const { return browse_; }
  QToolButton* BrowseFontButton() const { return browseFont_; }
  // The browse buttons shown for the entered row (CB1Enter).
  void EnterRow(int Row);
  void HideBrowseButtons();
  // What the browse buttons do.
  void BrowseClick();
  void BrowseFontClick();
  // A box's value changed (ParameterChange).
  void ParameterChange(int Row);

 private:
  void ReadBoxes();
  void FillBox(int Row);
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::vector<TParameterRow> rows_;
  const TKPF* project_ = nullptr;
  const TActionScripts* catalogue_ = nullptr;
  std::vector<std::string> playProperties_;
  QLabel* hint_;
  std::array<QLabel*, kParameterRows> labels_{};
  std::array<QComboBox*, kParameterRows> boxes_{};
  QPushButton* apply_;
  QPushButton* reset_;
  QToolButton* browse_;
  QToolButton* browseFont_;
  int browseRow_ = -1;
  bool filling_ = false;
};

// The "Options" dialog of a set parameter: one check box per name of the set-of
// list; Text ("[a,b]") in and out.
bool ChooseSetOptions(QWidget* parent, const std::vector<std::string>& Names, std::string& Text);

}  // namespace tuvo
