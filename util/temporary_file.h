// Unique temporary files and the lists of files and folders to delete. The lists
// are mirrored in the settings, one pair per instance of a running process, so
// what a crashed run left behind is deleted at the next start of either program
// while the files of programs still running stay alone.
#pragma once

#include <cstdint>
#include <string>

#include "util/stream_io.h"

namespace tuvo {

class TTemporaryFile {
 public:
  // Creates both lists (empty: a new instance has nothing listed yet).
  TTemporaryFile();
  // Cleanup, then the instance's settings are removed when nothing is left.
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // Full paths to delete; callers may add to them, then call SaveLists.
  TStrings Files;
  TStrings Folders;

  // Writes "DeleteList" and "DeleteFolder" of this instance (";%;" before every entry).
  void SaveLists();
  // Deletes what the lists name (folders only when empty); what cannot be deleted stays.
  void Cleanup();
  // A new, empty file of our own (created exclusively, mode 0600) in the private
  // temporary folder: "0_<random>.<Ext>". It is listed for deletion at once.
  // Raises EFCreateError when no file can be created.
  std::string NewFileName(const std::string& ext);
  // Writes size bytes to a new temporary file and lists it. A failure while
  // writing shows "Error creating temporary file" and gives an empty fileName.
  void WriteTempFile(const std::string& ext, const void* buffer, int64_t size,
                     std::string& fileName);

  // The settings key of this instance's lists, below the product key.
  const std::string& ListKey() const { return listKey_; }

  // The folder new files go to: the setting "TemporaryFolder" (else the system's
  // temporary folder) + "tuvo-<uid>/", created 0700 and refused when not ours.
  static std::string PrivateFolder();
  // Entries of a list value; both forms (leading ";%;" or a bare first entry)
  // give the same entries. Empty entries are dropped.
  static TStrings SplitList(const std::string& value);
  // Deletes what the lists of processes that no longer run name, and removes
  // those lists when they are empty. Lists of running processes stay.
  static void CleanupLeftovers();

 private:
  std::string ValueName(const char* value) const;
  std::string listKey_;
};

// The program-wide instance, created by StartTemporaryFiles (or at first use).
TTemporaryFile& TemporaryFiles();
// Programs call this first thing in main, before any window: creates
// TemporaryFiles and deletes what earlier runs that have ended left listed.
void StartTemporaryFiles();
// Frees TemporaryFiles, deleting everything it lists.
void StopTemporaryFiles();

// Start and stop for the scope of main.
class TemporaryFilesSession {
 public:
  TemporaryFilesSession() { StartTemporaryFiles(); }
  ~TemporaryFilesSession() { StopTemporaryFiles(); }
  TemporaryFilesSession(const TemporaryFilesSession&) = delete;
  TemporaryFilesSession& operator=(const TemporaryFilesSession&) = delete;
};

// This process's identity as the lists record it: boot, pid and start time.
std::string ProcessIdentity(int pid);
// Whether the process a list key names is still running.
bool IsListOwnerRunning(const std::string& listKey);

}  // namespace tuvo
