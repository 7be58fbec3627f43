// One hook for the messages that utility routines show themselves ("Error reading
// registry", "Error creating temporary file", ...). The GUI programs install a
// handler that shows a message box; without one the text goes to stderr.
#pragma once

#include <functional>
#include <string>

namespace tuvo {

enum class ReportKind {
  Plain,  // a plain message box
  Error,  // an error box with an OK button
};

using ReportHandler = std::function<void(ReportKind, const std::string&)>;

// Installs a handler and returns the previous one (tests restore it).
ReportHandler SetReportHandler(ReportHandler handler);
void Report(ReportKind kind, const std::string& text);
inline void ReportError(const std::string& text) { Report(ReportKind::Error, text); }
inline void ReportMessage(const std::string& text) { Report(ReportKind::Plain, text); }

}  // namespace tuvo
