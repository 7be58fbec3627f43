// Compiled once per player variant (the full "tuvo" and each stub of the stub
// library) with that variant's TUVO_NO_FEATURE_* definitions; everything else of
// the player is compiled once and shared.
#include <cstdint>

#include "player/app_icon.h"
#include "player/features.h"
#ifndef TUVO_NO_FEATURE_CRY
#include "player/feature_cry/text_cipher.h"
#endif
#ifndef TUVO_NO_FEATURE_XML
#include "player/feature_xml/xml_actions.h"
#endif
#ifndef TUVO_NO_FEATURE_NET
#include "player/feature_net/curl_transfer.h"
#endif

namespace tuvo {
namespace {

// Runs before main: tells the engine which features this program carries and
// installs the hooks of the feature libraries linked into it.
bool InstallVariant() {
  SetPlayerLeftOutFeatures(kLeftOutFeatures);
#ifndef TUVO_NO_FEATURE_CRY
  InstallCryFeature();
#endif
#ifndef TUVO_NO_FEATURE_XML
  InstallXmlFeature();
#endif
#ifndef TUVO_NO_FEATURE_NET
  InstallNetFeature();
#endif
  // Every program carries its icon image, whether or not a window shows it yet.
  const volatile uint8_t* icon = kAppIconResource.data();
  return icon[0] != 0;
}

[[gnu::used]] const bool g_installed = InstallVariant();

}  // namespace
}  // namespace tuvo
