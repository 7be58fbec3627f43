/*
 * Edits one playlist by copying entries from an available list into an ordered selected list. The
 * caller fills the fields and lists before showing the dialog and reads them back after OK.
 * Whether OK is enabled rests on the title, the number of selected entries and entriesEdited_,
 * which the add and remove handlers set. UpdateOkButton combines the three and runs after title
 * edits, after both handlers and at showing.
 */
#include "editor/dialogs/add_playlist.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"

namespace tuvo {

TfmAddPlaylist::TfmAddPlaylist(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddPlaylist"));
  setWindowTitle(QStringLiteral("Add/Edit Event Playlist"));
  // CustomizeWindowHint drops the default title bar buttons, so only those named here remain.
  // Maximize is left out, in keeping with the fixed size set below.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  edPlaylistTitle = new QLineEdit(this);
  edPlaylistTitle->setObjectName(QStringLiteral("edPlaylistTitle"));
  Description = new QPlainTextEdit(this);
  Description->setObjectName(QStringLiteral("Description"));
  Description->setFixedHeight(60);
  CBPlayRandom = new QCheckBox(QStringLiteral("Play list randomly"), this);
  CBPlayRandom->setObjectName(QStringLiteral("CBPlayRandom"));
  LBAvail = new QListWidget(this);
  LBAvail->setObjectName(QStringLiteral("LBAvail"));
  btnAdd = new QPushButton(QStringLiteral(">>"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnRemove = new QPushButton(QStringLiteral("<<"), this);
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  LBSelected = new QListWidget(this);
  LBSelected->setObjectName(QStringLiteral("LBSelected"));
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(edPlaylistTitle, 1);
  auto* required = new QLabel(QStringLiteral("Required"), this);
  required->setObjectName(QStringLiteral("lblRequired"));
  titleRow->addWidget(required);
  auto* moves = new QVBoxLayout;
  moves->addStretch(1);
  moves->addWidget(btnAdd);
  moves->addWidget(btnRemove);
  moves->addStretch(1);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("Available Animation"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("Selected Animation"), this), 0, 2);
  lists->addWidget(LBAvail, 1, 0);
  lists->addLayout(moves, 1, 1);
  lists->addWidget(LBSelected, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* body = new QVBoxLayout;
  body->addWidget(new QLabel(QStringLiteral("Playlist List Title"), this));
  body->addLayout(titleRow);
  body->addWidget(new QLabel(QStringLiteral("Description"), this));
  body->addWidget(Description);
  body->addWidget(CBPlayRandom);
  body->addLayout(lists);
  body->addLayout(buttons);
  // The body gets a widget of its own so that the outer layout can have zero side margins: the
  // heading reaches the dialog's edges while the body keeps its normal spacing.
  auto* inner = new QWidget(this);
  inner->setLayout(body);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(NewHeadingPanel(this, QStringLiteral("Add/Edit Event Playlist"),
                                    QStringLiteral("In this form you can define a custom event playlist, this is "
                                                   "very usefull to creating custom movement.")));
  layout->addWidget(inner);
  // Ties the dialog to its layout's preferred size; the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  TranslateForm(this);

  connect(btnAdd, &QPushButton::clicked, this, &TfmAddPlaylist::btnAddClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfmAddPlaylist::btnRemoveClick);
  // A double click also makes the entry current, so the button handlers can serve here unchanged;
  // Qt drops the item argument they do not take.
  connect(LBAvail, &QListWidget::itemDoubleClicked, this, &TfmAddPlaylist::btnAddClick);
  connect(LBSelected, &QListWidget::itemDoubleClicked, this, &TfmAddPlaylist::btnRemoveClick);
  // A playlist is found again by its title, so an empty one cannot be stored.
  connect(edPlaylistTitle, &QLineEdit::textChanged, this, &TfmAddPlaylist::UpdateOkButton);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // Asks the button's own state, which leaves the rule for a valid playlist in UpdateOkButton
    // alone.
    if (btnOK->isEnabled()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateOkButton();
}

void TfmAddPlaylist::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edPlaylistTitle->setFocus();
  // Entries the caller put into LBSelected after construction send nothing to UpdateOkButton, so
  // the state is worked out again here.
  UpdateOkButton();
}

void TfmAddPlaylist::btnAddClick() {
  // An item can be current without being selected, when it merely has the focus, so both are
  // tested. Only the text is copied; the available entry stays and can be added again.
  if (QListWidgetItem* item = LBAvail->currentItem(); item && item->isSelected()) {
    LBSelected->addItem(item->text());
    entriesEdited_ = true;
  }
  UpdateOkButton();
}

void TfmAddPlaylist::btnRemoveClick() {
  if (QListWidgetItem* item = LBSelected->currentItem(); item && item->isSelected()) {
    // takeItem gives up ownership of the item, so it is deleted here.
    delete LBSelected->takeItem(LBSelected->row(item));
    entriesEdited_ = true;
  }
  UpdateOkButton();
}

// A title of blanks counts as empty. "Walk" with no entries is accepted while untouched; after
// adding one entry and removing it again the count is 0 but entriesEdited_ stays true, so OK is
// disabled.
void TfmAddPlaylist::UpdateOkButton() {
  const bool titled = !edPlaylistTitle->text().trimmed().isEmpty();
  btnOK->setEnabled(titled && (LBSelected->count() > 0 || !entriesEdited_));
}

}  // namespace tuvo
