// Further characters and player processes started by this engine's scripts.
#include "player/application.h"
#include "player/command_line.h"
#include "player/kpf_player.h"

namespace tuvo {

bool TCustomKPFPlayer::RunInstance(const std::string& FileName) {
  const int32_t number = SpawnCounter;
  // Wraps like the 32-bit counter it is.
  SpawnCounter = static_cast<int32_t>(static_cast<uint32_t>(SpawnCounter) + 1u);
  return player::StartProcess(player::ProgramPath(), SpawnArguments(FileName, number, player::ApplicationTitle()));
}

TEngineHandle TCustomKPFPlayer::AddInstance(const std::string& FileName) {
  if (!OnAddPlayer) return 0;
  SpawnCounter = static_cast<int32_t>(static_cast<uint32_t>(SpawnCounter) + 1u);
  TCustomKPFPlayer* added = OnAddPlayer(Handle, FileName, nullptr);
  return added ? added->Handle : 0;
}

}  // namespace tuvo
