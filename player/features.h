// Optional features of the player. The stub library holds player programs built
// without some of them; a build picks the smallest program that still has every
// feature the project needs.
//
// How a feature is left out:
//  - Its code lives in player/feature_<word>/ (word: gif, xml, ocx, mp3, mod, net,
//    cry). Each such folder is its own library, linked only into the programs that
//    carry the feature, together with the outside libraries it needs.
//  - Translation units built once per program variant (player/variant/) see the
//    compile definitions TUVO_NO_FEATURE_<WORD> and can test the constexpr flags.
//  - Code built once for every variant (the engine) asks at run time:
//    PlayerHasFeature(kPlayerFeatureXml), and reaches a feature's code only through
//    the hooks that the feature's library installs (see player/variant/).
#pragma once

#include <cstdint>

namespace tuvo {

// Same bits as the build's feature byte and the stub index ("flagstr" order).
enum TPlayerFeature : uint8_t {
  kPlayerFeatureGif = 1,
  kPlayerFeatureXml = 2,
  kPlayerFeatureOcx = 4,
  kPlayerFeatureMp3 = 8,
  kPlayerFeatureMod = 16,
  kPlayerFeatureNet = 32,
  kPlayerFeatureCry = 64,
};

#ifdef TUVO_NO_FEATURE_GIF
inline constexpr bool kHasGif = false;
#else
inline constexpr bool kHasGif = true;
#endif
#ifdef TUVO_NO_FEATURE_XML
inline constexpr bool kHasXml = false;
#else
inline constexpr bool kHasXml = true;
#endif
#ifdef TUVO_NO_FEATURE_OCX
inline constexpr bool kHasOcx = false;
#else
inline constexpr bool kHasOcx = true;
#endif
#ifdef TUVO_NO_FEATURE_MP3
inline constexpr bool kHasMp3 = false;
#else
inline constexpr bool kHasMp3 = true;
#endif
#ifdef TUVO_NO_FEATURE_MOD
inline constexpr bool kHasMod = false;
#else
inline constexpr bool kHasMod = true;
#endif
#ifdef TUVO_NO_FEATURE_NET
inline constexpr bool kHasNet = false;
#else
inline constexpr bool kHasNet = true;
#endif
#ifdef TUVO_NO_FEATURE_CRY
inline constexpr bool kHasCry = false;
#else
inline constexpr bool kHasCry = true;
#endif

// The features this translation unit's variant leaves out (its stub index flag).
inline constexpr uint8_t kLeftOutFeatures = static_cast<uint8_t>(
    (kHasGif ? 0 : kPlayerFeatureGif) | (kHasXml ? 0 : kPlayerFeatureXml) | (kHasOcx ? 0 : kPlayerFeatureOcx) |
    (kHasMp3 ? 0 : kPlayerFeatureMp3) | (kHasMod ? 0 : kPlayerFeatureMod) | (kHasNet ? 0 : kPlayerFeatureNet) |
    (kHasCry ? 0 : kPlayerFeatureCry));

// The features the running program leaves out; 0 (everything) unless its variant
// unit says otherwise at start-up.
uint8_t PlayerLeftOutFeatures();
inline bool PlayerHasFeature(TPlayerFeature f) { return (PlayerLeftOutFeatures() & f) == 0; }
// Called once by the variant unit before main.
void SetPlayerLeftOutFeatures(uint8_t features);

}  // namespace tuvo
