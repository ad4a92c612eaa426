// The registry seam on a settings file: the registry's keys as groups, its
// value names as keys and its values as text ("dword:5", "sz:TEXT",
// "hex:01,02" or "hex(T):..." for other types and sizes), kept with GLib's
// GKeyFile. Pairs with os/registry.h.
//
// The file is read when the first key opens and written, in one atomic
// replacement, when the last open key closes after a change: a save that
// holds its key open for the whole save (LoadSettings/SaveSettings do) is
// either all on disk or not at all. A file that is damaged is read as far as
// it is valid; before the first write replaces it, its bytes are kept next to
// it as "<file>.damaged".
#pragma once
#include <string>

#include "os/registry.h"

struct _GKeyFile;

namespace linuxos {

// Where the file's bytes are kept: the disk unless a caller hands in another
// (the fuzzer keeps them in memory, where a write costs no sync).
class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  // Up to `limit` bytes of the file; false when there is none to read.
  virtual bool Load(const std::string& path, size_t limit, std::string* text) = 0;
  // Keeps a damaged file whole as "<path>.damaged" before it is replaced;
  // `text` is what was read of it.
  virtual void KeepDamaged(const std::string& path, const std::string& text) = 0;
  // Replaces the file in one step; false when the new bytes did not get there.
  virtual bool Replace(const std::string& path, const std::string& text) = 0;

  static SettingsStorage& Disk();
};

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
  bool LastWriteSucceeded() const { return lastWriteOk_; }

 private:
  friend class SettingsFileKey;
  void BeginUse();
  void EndUse();
  void Read();
  void Write();
  std::string FindGroup(const std::string& group) const;  // the stored spelling, or ""
  long Open(const std::string& group, bool create, std::unique_ptr<os::RegistryKey>* out);

  std::string path_;
  SettingsStorage& storage_;
  _GKeyFile* file_ = nullptr;
  int openKeys_ = 0;
  bool changed_ = false;
  bool lastWriteOk_ = true;
  std::string loadedText_;   // what the valid part of the file said, as GKeyFile writes it
  std::string damagedText_;  // the whole file, when part of it could not be read
};

}  // namespace linuxos
