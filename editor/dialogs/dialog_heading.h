// The parts the editor's small dialogs share: the white panel across their top (a bold
// heading over one explanatory text) and their OK and Cancel buttons.
#pragma once

#include <QString>
#include <string>

class QPushButton;
class QWidget;

namespace tuvo {

QWidget* NewHeadingPanel(QWidget* parent, const QString& heading, const QString& text);
// "&OK", the default button, and "&Cancel", named btnOK and btnCancel; the caller lays them out.
void NewOkCancelButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel);

// Texts are 8-bit at the widget edge; file names are the system's own bytes.
QString Q8(const std::string& text);
std::string S8(const QString& text);
QString QPath(const std::string& fileName);
std::string SPath(const QString& fileName);

}  // namespace tuvo
