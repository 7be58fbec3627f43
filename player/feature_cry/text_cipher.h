// Blowfish text cipher keyed by a password. A sealed text is "TVC1:" and the base64
// of salt (16 bytes), IV (8), the Blowfish-CBC cipher text of the PKCS#7-padded text
// and an HMAC-SHA256 tag (32) over prefix, salt, IV and cipher text. Cipher and MAC
// keys come from PBKDF2-HMAC-SHA256 of the password with the salt.
#pragma once

#include <string>

namespace tuvo {

inline constexpr const char* kSealedTextPrefix = "TVC1:";
inline constexpr unsigned kSealIterations = 100000;

std::string SealText(const std::string& text, const std::string& password);
// False for a wrong password, a damaged or foreign text; text is then unchanged.
bool OpenSealedText(const std::string& sealed, const std::string& password, std::string& text);

// Installs the cipher as the player's TextCipher().
void InstallCryFeature();

}  // namespace tuvo
