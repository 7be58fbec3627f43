/*
 * Seals a text under a password and opens it again, encrypting first and authenticating the
 * result. SealText and OpenSealedText are mirror images over one byte buffer: both get their two
 * keys from DeriveKeys and both compute the tag with Tag, so a change to one side must be made to
 * the other. Library calls go through a table of function pointers that Nettle() fills once. When
 * opening, the tag is compared before anything is decrypted. InstallCryFeature hands the pair to
 * the player.
 */
#include "player/feature_cry/text_cipher.h"

#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "player/actions/text_cipher.h"
#include "util/shared_library.h"

namespace tuvo {
namespace {

constexpr size_t kSalt = 16;
constexpr size_t kIv = BLOWFISH_BLOCK_SIZE;
constexpr size_t kTag = SHA256_DIGEST_SIZE;
constexpr size_t kCipherKey = 32;
constexpr size_t kMacKey = 32;

// The cipher library is loaded by the first text sealed or opened, not at start: most
// characters never do either. Its names are macros for the nettle_ ones, here too.
struct TNettle {
  decltype(&::nettle_pbkdf2_hmac_sha256) pbkdf2_hmac_sha256 = nullptr;
  decltype(&::nettle_hmac_sha256_set_key) hmac_sha256_set_key = nullptr;
  decltype(&::nettle_hmac_sha256_update) hmac_sha256_update = nullptr;
  decltype(&::nettle_hmac_sha256_digest) hmac_sha256_digest = nullptr;
  decltype(&::nettle_blowfish_set_key) blowfish_set_key = nullptr;
  decltype(&::nettle_blowfish_encrypt) blowfish_encrypt = nullptr;
  decltype(&::nettle_blowfish_decrypt) blowfish_decrypt = nullptr;
  decltype(&::nettle_cbc_encrypt) cbc_encrypt = nullptr;
  decltype(&::nettle_cbc_decrypt) cbc_decrypt = nullptr;
  decltype(&::nettle_base64_encode_raw) base64_encode_raw = nullptr;
  decltype(&::nettle_base64_decode_init) base64_decode_init = nullptr;
  decltype(&::nettle_base64_decode_update) base64_decode_update = nullptr;
  decltype(&::nettle_base64_decode_final) base64_decode_final = nullptr;
  decltype(&::nettle_memeql_sec) memeql_sec = nullptr;
  // True only when the library opened and each name above was found; Nettle() hands out the table
  // only then, so its users need not test single pointers.
  bool loaded = false;
};

// Null when the library cannot be loaded.
const TNettle* Nettle() {
  // The static is filled once, even with several threads calling, and a failed load is remembered
  // too: later calls return null without trying again.
  static const TNettle nettle = [] {
    TNettle n;
    // The library stays loaded for the rest of the program.
    void* library = ::dlopen("libnettle.so.8", RTLD_NOW | RTLD_LOCAL);
    n.loaded = library &&
           ResolveSymbol(library, "nettle_pbkdf2_hmac_sha256", n.pbkdf2_hmac_sha256) &&
           ResolveSymbol(library, "nettle_hmac_sha256_set_key", n.hmac_sha256_set_key) &&
           ResolveSymbol(library, "nettle_hmac_sha256_update", n.hmac_sha256_update) &&
           ResolveSymbol(library, "nettle_hmac_sha256_digest", n.hmac_sha256_digest) &&
           ResolveSymbol(library, "nettle_blowfish_set_key", n.blowfish_set_key) &&
           ResolveSymbol(library, "nettle_blowfish_encrypt", n.blowfish_encrypt) &&
           ResolveSymbol(library, "nettle_blowfish_decrypt", n.blowfish_decrypt) &&
           ResolveSymbol(library, "nettle_cbc_encrypt", n.cbc_encrypt) &&
           ResolveSymbol(library, "nettle_cbc_decrypt", n.cbc_decrypt) &&
           ResolveSymbol(library, "nettle_base64_encode_raw", n.base64_encode_raw) &&
           ResolveSymbol(library, "nettle_base64_decode_init", n.base64_decode_init) &&
           ResolveSymbol(library, "nettle_base64_decode_update", n.base64_decode_update) &&
           ResolveSymbol(library, "nettle_base64_decode_final", n.base64_decode_final) &&
           ResolveSymbol(library, "nettle_memeql_sec", n.memeql_sec);
    return n;
  }();
  return nettle.loaded ? &nettle : nullptr;
}

// Turns a missing library into an exception. SealText lets it pass to its caller, while
// OpenSealedText asks Nettle() first and returns false instead.
const TNettle& Library() {
  const TNettle* n = Nettle();
  if (!n) throw std::runtime_error("No cipher library");
  return *n;
}

// The CBC functions take the block cipher as a callback with an untyped context; these two
// adapters restore the type and reach the loaded library.
void Encipher(const void* ctx, size_t n, uint8_t* dst, const uint8_t* src) {
  Library().blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), n, dst, src);
}
void Decipher(const void* ctx, size_t n, uint8_t* dst, const uint8_t* src) {
  Library().blowfish_decrypt(static_cast<const blowfish_ctx*>(ctx), n, dst, src);
}

// getrandom may be interrupted by a signal or deliver fewer bytes than asked, so the loop goes on
// with the rest: 10 of 16 bytes received leaves 6 to fetch at out + 10.
void RandomBytes(uint8_t* out, size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("No random numbers");
    }
    out += got;
    n -= static_cast<size_t>(got);
  }
}

struct Keys {
  uint8_t cipher[kCipherKey];
  uint8_t mac[kMacKey];
  ~Keys() {
    // The password's keys do not stay in memory after use.
    volatile uint8_t* p = cipher;
    // Writes through a volatile pointer may not be dropped by the compiler, though nothing reads
    // the arrays afterwards.
    for (size_t i = 0; i < kCipherKey; ++i) p[i] = 0;
    p = mac;
    for (size_t i = 0; i < kMacKey; ++i) p[i] = 0;
  }
};

// One derivation yields 64 bytes: the first 32 become the cipher key, the last 32 the MAC key.
// Both sides must split them the same way.
void DeriveKeys(const std::string& password, const uint8_t* salt, Keys& keys) {
  uint8_t both[kCipherKey + kMacKey];
  Library().pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()), kSealIterations, kSalt,
                     salt, sizeof both, both);
  std::memcpy(keys.cipher, both, kCipherKey);
  std::memcpy(keys.mac, both + kCipherKey, kMacKey);
  volatile uint8_t* p = both;
  for (size_t i = 0; i < sizeof both; ++i) p[i] = 0;
}

// The tag covers the prefix as well as the body, so changing either makes the comparison fail. The
// tag buffer needs room for 32 bytes.
void Tag(const Keys& keys, const uint8_t* body, size_t size, uint8_t* tag) {
  hmac_sha256_ctx mac;
  Library().hmac_sha256_set_key(&mac, kMacKey, keys.mac);
  Library().hmac_sha256_update(&mac, std::strlen(kSealedTextPrefix), reinterpret_cast<const uint8_t*>(kSealedTextPrefix));
  Library().hmac_sha256_update(&mac, size, body);
  Library().hmac_sha256_digest(&mac, kTag, tag);
}

}  // namespace

std::string SealText(const std::string& text, const std::string& password) {
  // The padding is 1 to 8 bytes, never 0: 5 bytes of text get 3, and 8 bytes get a whole extra
  // block. The opener can therefore always read the length from the last byte.
  const size_t pad = kIv - text.size() % kIv;
  std::vector<uint8_t> body(kSalt + kIv + text.size() + pad + kTag);
  uint8_t* salt = body.data();
  uint8_t* iv = salt + kSalt;
  uint8_t* data = iv + kIv;
  const size_t dataSize = text.size() + pad;
  Keys keys;
  blowfish_ctx cipher;
  // A salt whose key is a weak Blowfish key is drawn again.
  do {
    RandomBytes(salt, kSalt);
    DeriveKeys(password, salt, keys);
  } while (!Library().blowfish_set_key(&cipher, kCipherKey, keys.cipher));
  RandomBytes(iv, kIv);
  std::memcpy(data, text.data(), text.size());
  std::memset(data + text.size(), static_cast<int>(pad), pad);
  // CBC overwrites its chaining block as it goes, so it works on a copy; the IV in the body must
  // stay as drawn, since it is sent along.
  uint8_t chain[kIv];
  std::memcpy(chain, iv, kIv);
  Library().cbc_encrypt(&cipher, Encipher, kIv, chain, dataSize, data, data);
  // The tag is taken after encryption, over the cipher text, and lands directly behind it.
  Tag(keys, body.data(), kSalt + kIv + dataSize, data + dataSize);
  std::string out(kSealedTextPrefix);
  const size_t prefix = out.size();
  // A 5-byte text makes a body of 16 + 8 + 8 + 32 = 64 bytes, which is 88 base64 characters after
  // the prefix.
  out.resize(prefix + BASE64_ENCODE_RAW_LENGTH(body.size()));
  Library().base64_encode_raw(out.data() + prefix, body.size(), body.data());
  return out;
}

bool OpenSealedText(const std::string& sealed, const std::string& password, std::string& text) {
  const size_t prefix = std::strlen(kSealedTextPrefix);
  // A text shorter than the prefix compares unequal here, which keeps the subtraction below from
  // wrapping.
  if (sealed.compare(0, prefix, kSealedTextPrefix) != 0 || !Nettle()) return false;
  const size_t encoded = sealed.size() - prefix;
  std::vector<uint8_t> body(BASE64_DECODE_LENGTH(encoded) + 1);
  base64_decode_ctx ctx;
  Library().base64_decode_init(&ctx);
  size_t size = body.size();
  if (!Library().base64_decode_update(&ctx, &size, body.data(), encoded, sealed.data() + prefix) ||
      !Library().base64_decode_final(&ctx))
    return false;
  // Padding guarantees at least one cipher block, so the smallest body is 64 bytes. The first test
  // must come first, because the second subtracts from size.
  if (size < kSalt + kIv + kIv + kTag || (size - kSalt - kIv - kTag) % kIv != 0) return false;
  const uint8_t* salt = body.data();
  const uint8_t* iv = salt + kSalt;
  uint8_t* data = body.data() + kSalt + kIv;
  const size_t dataSize = size - kSalt - kIv - kTag;
  Keys keys;
  DeriveKeys(password, salt, keys);
  uint8_t tag[kTag];
  Tag(keys, body.data(), kSalt + kIv + dataSize, tag);
  // A wrong password derives another MAC key and ends here. The comparison takes the same time
  // wherever the bytes differ.
  if (!Library().memeql_sec(tag, data + dataSize, kTag)) return false;
  blowfish_ctx cipher;
  if (!Library().blowfish_set_key(&cipher, kCipherKey, keys.cipher)) return false;
  uint8_t chain[kIv];
  std::memcpy(chain, iv, kIv);
  Library().cbc_decrypt(&cipher, Decipher, kIv, chain, dataSize, data, data);
  // The tag matched, but the padding is still checked in full before text is assigned, so a
  // failure leaves the caller's string alone.
  const uint8_t pad = data[dataSize - 1];
  if (pad == 0 || pad > kIv) return false;
  for (size_t i = dataSize - pad; i < dataSize; ++i)
    if (data[i] != pad) return false;
  text.assign(reinterpret_cast<const char*>(data), dataSize - pad);
  return true;
}

void InstallCryFeature() {
  TextCipher().Encrypt = SealText;
  TextCipher().Decrypt = OpenSealedText;
}

}  // namespace tuvo
