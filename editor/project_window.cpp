#include "editor/project_window.h"

#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/stream.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace tuvo {

TfmProject::TfmProject(const QString& fileName, QWidget* parent)
    : QWidget(parent), fileName_(fileName), project_(std::make_unique<TKPFEditor>()) {
  setWindowTitle(fileName.isEmpty() ? QStringLiteral("NONAME") : QFileInfo(fileName).fileName());
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  bottom_ = new QLabel(this);
  bottom_->setAlignment(Qt::AlignCenter);
  layout->addWidget(bottom_);
  resize(480, 320);
}

void TfmProject::closeEvent(QCloseEvent* event) {
  if (IsModified()) {
    const QString text = QStringLiteral("Project ") + windowTitle() + QLatin1Char(' ') +
                         TranslateQText(QStringLiteral("has been changed")) + QStringLiteral(",\r ") +
                         TranslateQText(QStringLiteral("would you like to save it first"));
    const UserAnswer answer = AskUser().Choose(text);
    if (answer == UserAnswer::Cancel || (answer == UserAnswer::Yes && !onSaveProject)) {
      event->ignore();
      return;
    }
    if (answer == UserAnswer::Yes) onSaveProject();
  }
  event->accept();
}

int TfmProject::CurrentFrameCount() const {
  return project_->Current ? static_cast<int>(project_->Current->Frames.size()) : 0;
}

bool TfmProject::CurrentFrameHasSound() const {
  const TTuvoEvent* a = project_->Current;
  const int i = CurrentFrameIndex();
  return a && i >= 0 && i < static_cast<int>(a->Frames.size()) && !a->Frames[static_cast<size_t>(i)]->Sounds.empty();
}

bool TfmProject::HasAnimationId(int animationId) const {
  for (const auto& a : project_->Animations)
    if (a->Id == animationId) return true;
  return false;
}

TfmProject::~TfmProject() = default;

void TfmProject::LoadFromFile(const QString& fileName) {
  TFileStream file(fileName.toLocal8Bit().toStdString(), TFileStream::Mode::OpenRead);
  project_->LoadFromStream(file);
  fileName_ = fileName;
}

void TfmProject::SetBottomCaption(const QString& caption) { bottom_->setText(caption); }

}  // namespace tuvo
