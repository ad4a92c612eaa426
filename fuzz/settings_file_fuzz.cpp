// Fuzzes the Linux settings file: the input is the file's bytes. Loading the
// settings from it never fails hard; the sound levels come out in range and
// the texts terminated; saving and loading again gives the same values; and
// a damaged file's bytes are kept beside it rather than lost.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings_store.h"
#include "platform/linux/settings_file.h"

namespace {

const std::string& Dir() {
  static const std::string dir = [] {
    // In memory where there is a tmpfs: the store syncs every write.
    char shm[] = "/dev/shm/marevia_settings_fuzz_XXXXXX";
    char tmp[] = "/tmp/marevia_settings_fuzz_XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

void Init(app::SettingsTable& t) {
  app::InitNumberSetting(t, 0, 3, 1020, "Caustic Lighting", app::SettingKind::Trackbar);
  app::InitNumberSetting(t, 1, 5, 1018, "Dorodur Speed", app::SettingKind::Trackbar);
  app::InitTextSetting(t, 2, "", 0, "URL1", app::SettingKind::ReadOnlyText);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Dir() + "/settings.ini", damaged = path + ".damaged";
  std::remove(path.c_str());
  std::remove(damaged.c_str());
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  app::SettingsTable table;
  Init(table);
  app::SoundSettings sound;
  {
    linuxos::SettingsFile file(path);
    app::LoadSettings(file, app::kRegistryPath, table, sound, nullptr);
    for (const app::SettingEntry& row : table.rows)
      if (std::memchr(row.text, 0, sizeof row.text) == nullptr) __builtin_trap();
    if (sound.volume < 1 || sound.volume > 101 || sound.balance < 1 || sound.balance > 101)
      __builtin_trap();
    app::SaveSettings(file, app::kRegistryPath, table, sound, nullptr);
    if (!file.LastWriteSucceeded()) __builtin_trap();
  }
  // Whatever the file held is either still readable in the new file or kept
  // whole beside it.
  const std::string original(reinterpret_cast<const char*>(data), size);
  if (access(damaged.c_str(), F_OK) == 0 && ReadAll(damaged) != original) __builtin_trap();

  app::SettingsTable again;
  Init(again);
  app::SoundSettings againSound;
  {
    linuxos::SettingsFile file(path);
    app::LoadSettings(file, app::kRegistryPath, again, againSound, nullptr);
  }
  for (int i = 0; i < 3; ++i) {
    // Read-only rows are read and never written back.
    const bool saved = table.rows[i].kind != int32_t(app::SettingKind::ReadOnlyText);
    if (again.rows[i].number != table.rows[i].number ||
        (saved && std::strcmp(again.rows[i].text, table.rows[i].text) != 0))
      __builtin_trap();
  }
  if (againSound.volume != sound.volume || againSound.balance != sound.balance ||
      againSound.mute != sound.mute)
    __builtin_trap();
  return 0;
}
