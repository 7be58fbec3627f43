// The window back end of the engine: one borderless top-level window per character.
// This first version keeps the window, its visibility, style and menu; drawing the
// frames into it comes with the frame-painting code.
#pragma once

#include <QWidget>
#include <memory>

#include "player/kpf_player.h"

namespace tuvo {

class TCharacterWidget;

class TFormKPFPlayer : public TCustomKPFPlayer {
 public:
  TFormKPFPlayer();
  ~TFormKPFPlayer() override;

  void PaintFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot) override;
  void SetCharacterCursor(int32_t Item) override;
  void CreateRunTimeObjects() override;
  void FreeRunTimeObjects() override;
  void SayText(int32_t X, int32_t Y, int32_t Ticks, const std::string& Text) override;
  void SetPosition(int32_t X, int32_t Y) override;
  void SetAlphaLevel(uint8_t Alpha) override;
  void SetFormStyle(TFormStyle Style) override;
  void BringCharacterToFront() override;
  void RefreshCharacter() override;
  bool IsCharacterVisible() override;
  TFormStyle GetFormStyle() override;
  void SetCharacterVisible(bool Visible) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Initialize() override;
  void BuildPopupMenu() override;
  void SetPopupMenu(TPlayerPopupMenu* Menu) override;

  QWidget* CharacterWindow() const;

 private:
  std::unique_ptr<TCharacterWidget> Window_;
  TPlayerPopupMenu* Menu_ = nullptr;
  TFormStyle Style_ = TFormStyle::fsNormal;
};

}  // namespace tuvo
