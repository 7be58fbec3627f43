// The text cipher of the encrypt and decrypt variable actions. It lives in the
// player's encryption feature, which installs it; a program built without that
// feature leaves it empty and the actions fail.
#pragma once

#include <functional>
#include <string>

namespace tuvo {

struct TTextCipher {
  // The sealed text of text under password.
  std::function<std::string(const std::string& text, const std::string& password)> Encrypt;
  // False when sealed was not made with password (or is damaged); text then stays.
  std::function<bool(const std::string& sealed, const std::string& password, std::string& text)> Decrypt;
};

TTextCipher& TextCipher();

}  // namespace tuvo
