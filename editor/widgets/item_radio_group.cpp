/*
 * Implements a radio group addressed by item index and a colour swatch. The group uses the ids of
 * its QButtonGroup as item indices, so filling, reading and selecting share one numbering, and
 * clicks are forwarded as ItemClicked. The swatch gets a new colour from the replaceable askColour
 * and passes it to SetColour, which updates the display and emits ColourChanged.
 */
#include "editor/widgets/item_radio_group.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRadioButton>
#include <optional>

namespace tuvo {

TItemRadioGroup::TItemRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), columns_(columns < 1 ? 1 : columns) {
  group_ = new QButtonGroup(this);
  grid_ = new QGridLayout(this);
  connect(group_, &QButtonGroup::idClicked, this, &TItemRadioGroup::ItemClicked);
  SetItems(items);
}

void TItemRadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  // Rows fill the first column first, as the class library lays out its groups.
  const int rows = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group_->addButton(b, i);
    // Five items in two columns make three rows, so item 3 goes to row 0 of column 1.
    grid_->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
  }
}

int TItemRadioGroup::Count() const { return static_cast<int>(group_->buttons().size()); }

QRadioButton* TItemRadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

int TItemRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TItemRadioGroup::SetItemIndex(int index) {
  QAbstractButton* b = group_->button(index);
  if (b) {
    b->setChecked(true);
    return;
  }
  if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for a moment. An index without a button, such as -1, ends up here and clears the choice.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

TColorSwatch::TColorSwatch(TColor colour, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  askColour = [this](TColor current) -> std::optional<TColor> {
    const TColor rgb = ColorToRGB(current);
    const QColor c = QColorDialog::getColor(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF), this);
    if (!c.isValid()) return std::nullopt;
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
  };
  SetColour(colour);
}

// Emits even when the colour is unchanged. colour_ keeps the value as given; the converted one is
// used only for painting.
void TColorSwatch::SetColour(TColor colour) {
  colour_ = colour;
  const TColor rgb = ColorToRGB(colour);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
  setPalette(p);
  emit ColourChanged(colour);
}

void TColorSwatch::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  if (!pickOnPress || !askColour) return;
  // A cancelled question leaves the colour alone and emits nothing.
  if (const std::optional<TColor> c = askColour(colour_)) SetColour(*c);
}

}  // namespace tuvo
