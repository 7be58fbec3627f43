#include "player/character_window.h"

#include <QContextMenuEvent>

#include "player/host_form.h"
#include "player/menu_view.h"

namespace tuvo {

class TCharacterWidget : public QWidget {
 public:
  explicit TCharacterWidget(TFormKPFPlayer& engine) : engine_(engine) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(kOwnWindowMarker);
  }
  TPlayerPopupMenu* menu = nullptr;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (menu) PopupAtCursor(*menu);
    event->accept();
  }

 private:
  [[maybe_unused]] TFormKPFPlayer& engine_;
};

TFormKPFPlayer::TFormKPFPlayer() = default;
TFormKPFPlayer::~TFormKPFPlayer() = default;

QWidget* TFormKPFPlayer::CharacterWindow() const { return Window_.get(); }

void TFormKPFPlayer::Initialize() {
  TCustomKPFPlayer::Initialize();
  if (!Window_) {
    Window_ = std::make_unique<TCharacterWidget>(*this);
    Window_->menu = Menu_;
  }
}

void TFormKPFPlayer::PaintFrame(int32_t X, int32_t Y, TTuvoFrame*, int32_t) {
  if (Window_) Window_->move(X, Y);
}

void TFormKPFPlayer::SetCharacterCursor(int32_t) {}

void TFormKPFPlayer::CreateRunTimeObjects() { TCustomKPFPlayer::CreateRunTimeObjects(); }

void TFormKPFPlayer::FreeRunTimeObjects() {
  const bool had = StateFlags & 1;
  TCustomKPFPlayer::FreeRunTimeObjects();
  if (had) {
    Menu_ = nullptr;
    Window_.reset();
  }
}

void TFormKPFPlayer::SayText(int32_t, int32_t, int32_t, const std::string&) {
  if (Window_) Window_->raise();
}

void TFormKPFPlayer::SetPosition(int32_t X, int32_t Y) {
  TCustomKPFPlayer::SetPosition(X, Y);
  if (Window_ && UpdateDepth == 0) Window_->move(X, Y);
}

void TFormKPFPlayer::SetAlphaLevel(uint8_t Alpha) {
  AlphaLevel = Alpha;
  if (Window_) Window_->setWindowOpacity(Alpha / 255.0);
}

void TFormKPFPlayer::SetFormStyle(TFormStyle Style) {
  Style_ = Style;
  if (!Window_) return;
  const bool wasVisible = Window_->isVisible();
  Window_->setWindowFlag(Qt::WindowStaysOnTopHint, Style == TFormStyle::fsStayOnTop);
  if (wasVisible) Window_->show();
}

void TFormKPFPlayer::BringCharacterToFront() {
  if (Window_ && Style_ == TFormStyle::fsStayOnTop) Window_->raise();
}

void TFormKPFPlayer::RefreshCharacter() {
  if (Window_) Window_->repaint();
}

bool TFormKPFPlayer::IsCharacterVisible() { return Window_ && Window_->isVisible(); }

TFormStyle TFormKPFPlayer::GetFormStyle() { return Style_; }

void TFormKPFPlayer::SetCharacterVisible(bool Visible) {
  if (!Window_) return;
  if (Visible)
    Window_->show();
  else
    Window_->hide();
}

void TFormKPFPlayer::BeginUpdate() { ++UpdateDepth; }

void TFormKPFPlayer::EndUpdate() {
  if (UpdateDepth > 0) --UpdateDepth;
  if (UpdateDepth == 0 && Window_) Window_->move(PosX, PosY);
}

void TFormKPFPlayer::BuildPopupMenu() {
  TCustomKPFPlayer::BuildPopupMenu();
  if (Popup) Popup->OnPopup = [this] { BringCharacterToFront(); };
}

void TFormKPFPlayer::SetPopupMenu(TPlayerPopupMenu* Menu) {
  Menu_ = Menu;
  if (Window_) Window_->menu = Menu;
}

}  // namespace tuvo
