// The registry seam on a settings file: the registry's keys as groups, its
// value names as keys and its values as text ("dword:5", "sz:TEXT",
// "hex:01,02" or "hex(T):..." for other types and sizes), kept with GLib's
// GKeyFile. Pairs with os/registry.h.
//
// The file is read when the first key opens and written, in one atomic
// replacement, when the last open key closes after a change: a save that
// holds its key open for the whole save (LoadSettings/SaveSettings do) is
// either all on disk or not at all, and that last Close says which. From the
// read to the write other processes wait (instances start together, one per
// monitor). Every line that can be read is; one that cannot is skipped, and
// before the first write replaces such a file its bytes are kept next to it
// as "<file>.damaged" (".damaged.2" ... when that name is taken). Nothing is
// written that would not read back whole. A path that is not a regular file
// is never opened: it reads as empty, once reported on stderr, and is not
// replaced. A symbolic link stays one: the file it leads to is replaced.
#pragma once
#include <string>

#include "os/registry.h"

struct _GKeyFile;

namespace linuxos {

// Where the file's bytes are kept: the disk unless a caller hands in another
// (the fuzzer keeps them in memory, where a write costs no sync).
// Results are the registry's codes (os/registry.h), so that a refused save
// can say why.
class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  // Keeps other processes from the file until Unlock (they wait, for a
  // while: a stuck one does not hang the rest).
  virtual void Lock(const std::string& path) = 0;
  virtual void Unlock() = 0;
  // Up to `limit` bytes of the file: REG_OK; REG_FILE_NOT_FOUND when there is
  // none; REG_NOT_A_FILE for a folder, FIFO, device or link loop (never
  // opened); another code (and *error, an errno) when it could not be read.
  virtual long Load(const std::string& path, size_t limit, std::string* text, int* error) = 0;
  // Keeps a damaged file whole under the first free name of
  // "<path>.damaged", "<path>.damaged.2" ... before it is replaced, unless
  // one of them holds the same bytes. REG_FILE_EXISTS when every name is
  // taken. `text` is what was read of it.
  virtual long KeepDamaged(const std::string& path, const std::string& text) = 0;
  // Replaces the file in one step: REG_OK, or why the new bytes did not get there.
  virtual long Replace(const std::string& path, const std::string& text) = 0;

  static SettingsStorage& Disk();
};

// How many damaged copies of the file are kept at most.
constexpr int kDamagedCopies = 9;

class SettingsFile : public os::Registry {
 public:
  explicit SettingsFile(std::string path, SettingsStorage& storage = SettingsStorage::Disk());
  ~SettingsFile() override;
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // $XDG_CONFIG_HOME/marevia/settings.ini, or ~/.config/marevia/settings.ini.
  static std::string DefaultPath();

  long CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;

  const std::string& Path() const { return path_; }
  // False when the last write did not reach the disk (the values stay in
  // memory for this run; the file keeps what it held).
  bool LastWriteSucceeded() const { return lastWrite_ == os::REG_OK; }

 private:
  friend class SettingsFileKey;
  void BeginUse();
  long EndUse();  // the write's result when it was the last use
  void Read();
  long Write();
  void Report(const std::string& what);
  std::string FindGroup(const std::string& group) const;  // the stored spelling, or ""
  long Open(const std::string& group, bool create, std::unique_ptr<os::RegistryKey>* out);

  std::string path_;
  SettingsStorage& storage_;
  _GKeyFile* file_ = nullptr;
  int openKeys_ = 0;
  bool changed_ = false;
  long lastWrite_ = os::REG_OK;
  long refusal_ = os::REG_OK;  // why the file must not be replaced (not a file, unreadable)
  std::string loadedText_;   // what the valid part of the file said, as GKeyFile writes it
  std::string damagedText_;  // the whole file, when part of it could not be read
};

}  // namespace linuxos
