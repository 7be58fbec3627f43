// Translation of windows and widget texts through the chosen language file.
#pragma once

#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace tuvo {

// TranslateText for a widget's text (8-bit Windows-1252 at this edge).
QString TranslateQText(const QString& text);

// The window's caption, then its buttons, check boxes, radio buttons and labels
// (text and tool tip), combo boxes (tool tip and items), menu and tool bars
// (TranslateToolbar) and its listed actions (TranslateActions). Edits, lists,
// grids, pop-up menus and group boxes keep their texts, and so do child windows and
// windows embedded here that have translated themselves.
void TranslateForm(QWidget* form);
// Text, tool tip and status tip of every action; marks them as listed actions, whose
// menu and tool-bar items take their texts from the action.
void TranslateActions(const QList<QAction*>& actions);
// Items of a menu or tool bar that are not listed actions: sub-menus (one level
// deep) and plain items.
void TranslateToolbar(QWidget* bar);

}  // namespace tuvo
