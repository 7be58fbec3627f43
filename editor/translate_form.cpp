#include "editor/translate_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include "util/translation.h"

namespace tuvo {
namespace {

constexpr const char* kListed = "tuvoListedAction";
constexpr const char* kForm = "tuvoTranslatedForm";

bool IsLatin1(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

bool IsListed(const QAction* a) { return a->property(kListed).toBool(); }

// An item's own tool tip, not the one Qt derives from its text.
bool HasOwnToolTip(const QAction* item) {
  QString plain = item->text();
  plain.remove(QLatin1Char('&'));
  return !item->toolTip().isEmpty() && item->toolTip() != plain && item->toolTip() != item->text();
}

void TranslateItem(QAction* item) {
  const bool ownTip = HasOwnToolTip(item);
  const QString tip = item->toolTip();
  item->setText(TranslateQText(item->text()));
  if (ownTip) item->setToolTip(TranslateQText(tip));
}

// Whether o belongs to another window inside form: a child window, or a window
// embedded here that has translated itself. Its texts are its own business, and
// translating them again would look up translations as English texts.
bool InOtherForm(const QObject* o, const QObject* form) {
  for (; o && o != form; o = o->parent())
    if (auto* w = qobject_cast<const QWidget*>(o); w && (w->isWindow() || w->property(kForm).toBool())) return true;
  return false;
}

}  // namespace

QString TranslateQText(const QString& text) {
  if (!IsLatin1(text)) return text;
  const QByteArray in = text.toLatin1();
  const std::string out = TranslateText(std::string(in.constData(), static_cast<size_t>(in.size())));
  if (out.size() == static_cast<size_t>(in.size()) && out == in.toStdString()) return text;
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

void TranslateActions(const QList<QAction*>& actions) {
  for (QAction* a : actions) {
    a->setProperty(kListed, true);
    const QString tip = a->statusTip();
    a->setText(TranslateQText(a->text()));
    if (!tip.isEmpty()) {
      const QString t = TranslateQText(tip);
      a->setStatusTip(t);
      a->setToolTip(t);
    } else {
      a->setToolTip(a->text());
    }
  }
}

void TranslateToolbar(QWidget* bar) {
  for (QAction* item : bar->actions()) {
    if (IsListed(item) || item->isSeparator()) continue;
    if (QMenu* sub = item->menu()) {
      for (QAction* inner : sub->actions())
        if (inner->menu() && !IsListed(inner)) TranslateItem(inner);
    }
    TranslateItem(item);
  }
}

void TranslateForm(QWidget* form) {
  form->setWindowTitle(TranslateQText(form->windowTitle()));
  QList<QAction*> listed;
  for (QObject* child : form->findChildren<QObject*>()) {
    if (InOtherForm(child, form)) continue;
    if (auto* tb = qobject_cast<QToolButton*>(child); tb && tb->defaultAction()) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(child)) {
      b->setText(TranslateQText(b->text()));
      b->setToolTip(TranslateQText(b->toolTip()));
    } else if (auto* l = qobject_cast<QLabel*>(child)) {
      if (l->textFormat() != Qt::RichText) l->setText(TranslateQText(l->text()));
      l->setToolTip(TranslateQText(l->toolTip()));
    } else if (auto* c = qobject_cast<QComboBox*>(child)) {
      c->setToolTip(TranslateQText(c->toolTip()));
      for (int i = 0; i < c->count(); ++i) c->setItemText(i, TranslateQText(c->itemText(i)));
    } else if (auto* a = qobject_cast<QAction*>(child)) {
      if (a->parent() == form) listed.append(a);  // the window's own action list
    }
  }
  // Actions first, so the bars know which items take their texts from an action.
  TranslateActions(listed);
  for (QWidget* bar : form->findChildren<QWidget*>())
    if ((qobject_cast<QMenuBar*>(bar) || qobject_cast<QToolBar*>(bar)) && !InOtherForm(bar, form))
      TranslateToolbar(bar);
  form->setProperty(kForm, true);
}

}  // namespace tuvo
