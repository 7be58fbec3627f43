// Pieces every page of the project window shares: the heading panel (picture, bold
// title, one line of text), the command column beside the list, and the 8-bit text
// of the model at the widget edge.
#pragma once

#include <QString>
#include <string>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tuvo {

// The model's 8-bit text as a widget shows it, and back; one byte per character.
QString AnsiText(const std::string& text);
std::string AnsiBytes(const QString& text);

// The page's heading at the top of layout.
void AddPageHeading(QWidget* page, QBoxLayout* layout, const char* title, const char* text);
// The left panel captioned "Common Task" (or "Command"); buttons go into it.
QVBoxLayout* AddCommandColumn(QWidget* page, QBoxLayout* layout, const char* caption = "Common Task");
// A button of the command column; tag is kept as the button's "tag" property.
QPushButton* AddPageButton(QWidget* page, QVBoxLayout* column, const char* name, const char* caption,
                           const char* hint, int tag = 0);

}  // namespace tuvo
