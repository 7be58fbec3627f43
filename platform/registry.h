// The per-user registry: hives HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE kept as
// files in the registry folder (TUVO_REGISTRY_DIR, else <config>/screen-tuvo/registry).
// Keys are backslash paths, key and value names compare without regard to case,
// values are strings or 32-bit integers.
//
// Every change re-reads the hive under an exclusive lock, applies itself and
// replaces the file through a temporary file and a rename, so two processes
// writing at once lose nothing and a crash never leaves half a hive. A damaged
// hive is reported once, read as empty and kept aside at the next write.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tuvo::platform {

enum class RootKey { CurrentUser, LocalMachine };
enum class RegDataType { None, String, Integer };

// The class library's registry error (wrong value type, a file that cannot be
// read or written).
class ERegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the hives and of "system.ini", without a trailing '/'.
std::string RegistryFolder();
// The file that holds a hive.
std::string HiveFileName(RootKey root);

class TRegistry {
 public:
  explicit TRegistry(RootKey root = RootKey::CurrentUser) : root_(root) {}

  RootKey GetRootKey() const { return root_; }
  // Changing the root closes the open key.
  void SetRootKey(RootKey root);

  // Opens a key: a path starting with '\' is taken from the root, any other from
  // the open key (from the root when none is open). Empty parts are skipped.
  // With canCreate every missing key of the path is created. False when the key
  // does not exist (and may not be created) or cannot be created; never throws.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }
  void CloseKey();
  bool HasOpenKey() const { return open_; }
  // The open key's path from the root, parts joined by '\'.
  std::string CurrentPath() const;

  // Whether a key exists (same path rules as OpenKey).
  bool KeyExists(const std::string& key);
  // Deletes a key with everything below it; false when it does not exist.
  bool DeleteKey(const std::string& key);

  // The following work on the open key (the root when none is open).
  bool ValueExists(const std::string& name);
  RegDataType GetDataType(const std::string& name);
  // A missing value reads as an empty text; an integer value raises ERegistryError.
  std::string ReadString(const std::string& name);
  // A missing value or a string value raises ERegistryError.
  int32_t ReadInteger(const std::string& name);
  // Writes (creating the open key again if another process deleted it).
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  // False when the value did not exist.
  bool DeleteValue(const std::string& name);
  // Names as they were written, sorted without regard to case.
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

 private:
  std::vector<std::string> Resolve(const std::string& key) const;

  RootKey root_;
  bool open_ = false;
  std::vector<std::string> path_;
};

// The Windows file "system.ini" beside the hives: sections and keys compare
// without regard to case; written the same safe way as the hives.
class TSystemIni {
 public:
  static std::string FileName();
  static bool KeyExists(const std::string& section, const std::string& key);
  static std::string ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue);
  // Throws ERegistryError when the file cannot be written.
  static void WriteString(const std::string& section, const std::string& key,
                          const std::string& value);
};

}  // namespace tuvo::platform
