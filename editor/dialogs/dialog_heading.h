// The white panel across the top of the project window's small dialogs: a bold heading
// over one explanatory text.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace tuvo {

QWidget* NewHeadingPanel(QWidget* parent, const QString& heading, const QString& text);

// Texts are 8-bit at the widget edge; file names are the system's own bytes.
QString Q8(const std::string& text);
std::string S8(const QString& text);
QString QPath(const std::string& fileName);
std::string SPath(const QString& fileName);

}  // namespace tuvo
