#include "player/actions/instance_actions.h"

#include "player/action_table.h"
#include "player/script_runner.h"

namespace tuvo {

void InstallInstanceActions(TScriptRunner& runner, TInstanceActionHost host) {
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Instances)] =
      [&runner, host = std::move(host)](TTuvoScript&, TKPFExeAction& line) -> int32_t {
    switch (line.ActionId) {
      case scRunInstance: {
        const std::string name = runner.EvalString(TScriptRunner::Str(line, 0));
        const std::string file = runner.LocateFile(name, name);
        if (!file.empty() && host.RunInstance) host.RunInstance(file);
        break;
      }
      case scAddInstance: {
        const std::string name = runner.EvalString(TScriptRunner::Str(line, 0));
        // Without a name the character the program was started with comes once more.
        const std::string file = name.empty() ? std::string() : runner.LocateFile(name, name);
        if ((name.empty() || !file.empty()) && host.AddInstance) {
          const int32_t handle = host.AddInstance(file);
          if (line.Kinds.size() == 2) runner.Var(line, 1).SetValue(TVariant(handle));
        }
        break;
      }
      default:
        break;
    }
    return ccNext;
  };
}

}  // namespace tuvo
