// The build payload that follows the player stub in a stand-alone program:
//   Int32 n, n bytes project (build form) | ZString version, description, title |
//   Int32 flags | records (Int32 type, Int32 L, L bytes [, ZString name for 202]) |
//   Int32 255 | Int32 payload offset (the stub's length) | Int32 130
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

constexpr int32_t kBuildMark = 130;
constexpr int32_t kBuildRecordEnd = 255;
constexpr int32_t kBuildEmbeddedFileRecord = 202;  // the only record the editor writes

// Trailer flag: hide the About item of the character's pop-up menu.
constexpr int32_t kBuildFlagHideAbout = 1;

// Feature-byte bits: set = the project does not need the feature.
constexpr uint8_t kFeatureGif = 1;
constexpr uint8_t kFeatureXml = 2;
constexpr uint8_t kFeatureOcx = 4;
constexpr uint8_t kFeatureMp3 = 8;
constexpr uint8_t kFeatureMod = 16;
constexpr uint8_t kFeatureNet = 32;
constexpr uint8_t kFeatureCry = 64;
constexpr uint8_t kAllFeaturesUnneeded = 127;

// What decides the feature byte, gathered from a project.
struct TBuildFeatureFacts {
  std::vector<int32_t> SoundKinds;      // media kind of every sound
  bool FormUsesGif = false;             // some dialog form's UsesGif
  bool FormHasBrowserControl = false;   // some form holds a browser or Flash control
  // Whether some script uses the action (also through the scripts it calls).
  std::function<bool(int32_t actionId)> ScriptsUseAction;
  struct CatalogueAction {
    int32_t ID = 0;
    std::string LibraryUnit;
  };
  std::vector<CatalogueAction> CatalogueActions;
};

uint8_t ComputeBuildFeatures(const TBuildFeatureFacts& facts);

// What the build asks of parts built elsewhere: the script-action catalogue. Unset
// members count as nothing.
struct TBuildHooks {
  std::function<std::vector<TBuildFeatureFacts::CatalogueAction>()> CatalogueActions;
};
TBuildHooks& BuildHooks();

struct TBuildPayloadParts {
  const std::vector<uint8_t>* Project = nullptr;  // the project file in build form
  std::string Version;
  std::string Description;
  std::string Title;
  int32_t Flags = 0;
  TStrings BuildFiles;  // full paths, embedded in list order
};

// Writes everything from the project length to the mark (payload offset 0) into
// stream. A build file that no longer exists is left out and its name added to
// leftOut; one that exists but cannot be read fails the payload with "Error in
// saving file" and the file's name (reported), leaving stream as it was.
bool WriteBuildPayloadParts(const TBuildPayloadParts& parts, TStream& stream,
                            std::vector<std::string>* leftOut = nullptr);

}  // namespace tuvo
