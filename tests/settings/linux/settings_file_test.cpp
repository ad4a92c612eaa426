// The settings file as the saver's store: what it writes, how it survives a
// kill in the middle of a save, and how it reads a file that was damaged or
// edited by hand.
#include "platform/linux/settings_file.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings_store.h"
#include "tests/settings/linux/temp_dir.h"
#include "tests/settings/saver_table.h"

namespace {

using settings_test::TempDir;
using app::SettingKind;
constexpr const char* kPath = app::kRegistryPath;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

using settings_test::SaverTable;

struct Loaded {
  app::SettingsTable table = SaverTable();
  app::SoundSettings sound;
};

Loaded Load(const std::string& file) {
  linuxos::SettingsFile store(file);
  Loaded l;
  app::LoadSettings(store, kPath, l.table, l.sound, nullptr);
  return l;
}

TEST(SettingsFile, DefaultPathFollowsXdgConfigHome) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  std::string saved = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(linuxos::SettingsFile::DefaultPath(), "/somewhere/config/marevia/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(linuxos::SettingsFile::DefaultPath(), home + "/.config/marevia/settings.ini");
  }
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsFile, WritesReadableValuesAndReadsThemBack) {
  TempDir dir;
  std::string file = dir / "marevia/settings.ini";
  {
    linuxos::SettingsFile store(file);
    app::SettingsTable table = SaverTable();
    table.rows[0].number = 7;
    app::SaveSettings(store, kPath, table, app::SoundSettings{42, 51, 1}, nullptr);
    std::unique_ptr<os::RegistryKey> app, screen;
    ASSERT_EQ(store.CreateKey(os::RegRoot::CurrentUser, kPath, &app), os::REG_OK);
    ASSERT_EQ(app->CreateSubKey("Screen 1", &screen), os::REG_OK);
    const uint8_t id[16] = {0xDE, 0xAD};
    screen->SetValue("Adapter ID", os::RegType::BINARY, id, sizeof id);
  }
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("\nCaustic Lighting=dword:7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nDorodur Sound=dword:42\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMute=dword:1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nAdapter ID=hex:de,ad,00,"), std::string::npos) << text;
  EXPECT_EQ(text.find("URL1"), std::string::npos);  // read-only: never written

  Loaded l = Load(file);
  EXPECT_EQ(l.table.rows[0].number, 7);
  EXPECT_EQ(l.sound.volume, 42);
  EXPECT_EQ(l.sound.balance, 51);
  EXPECT_EQ(l.sound.mute, 1);
}

TEST(SettingsFile, NoFileGivesDefaultsAndTheKey) {
  TempDir dir;
  std::string file = dir / "new/marevia/settings.ini";
  Loaded l = Load(file);
  EXPECT_EQ(l.table.rows[0].number, 3);
  EXPECT_EQ(l.table.rows[1].number, 5);
  EXPECT_EQ(l.sound.volume, 101);
  EXPECT_EQ(l.sound.balance, 50);
  EXPECT_EQ(l.sound.mute, 0);
  linuxos::SettingsFile store(file);
  std::unique_ptr<os::RegistryKey> key;
  EXPECT_EQ(store.OpenKey(os::RegRoot::CurrentUser, kPath, &key), os::REG_OK);
}

// The file changes once per save, when the key closes, and not at all when
// nothing changed; a hand-written comment survives.
TEST(SettingsFile, OneWritePerSave) {
  TempDir dir;
  std::string file = dir / "settings.ini";
  WriteAll(file, "# mine\n[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\nMute=dword:0\n");
  struct stat before {}, after {};
  linuxos::SettingsFile store(file);
  {
    std::unique_ptr<os::RegistryKey> key;
    ASSERT_EQ(store.CreateKey(os::RegRoot::CurrentUser, kPath, &key), os::REG_OK);
    const uint8_t one[] = {1, 0, 0, 0};
    key->SetValue("Mute", os::RegType::DWORD, one, 4);
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_EQ(ReadAll(file).find("Mute=dword:1"), std::string::npos);  // not yet
  }
  EXPECT_NE(ReadAll(file).find("Mute=dword:1"), std::string::npos);
  EXPECT_NE(ReadAll(file).find("# mine"), std::string::npos);
  Loaded l = Load(file);
  app::SaveSettings(store, kPath, l.table, l.sound, nullptr);
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  app::SaveSettings(store, kPath, l.table, l.sound, nullptr);
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // same values: the file was left alone
}

// What a damaged or hand-edited file gives: every value up to the first line
// that cannot be read, defaults for the rest; the old file is kept aside at
// the first write; a value in a wrong form reads as absent.
TEST(SettingsFile, DamagedFilesReadAsFarAsTheyAreValid) {
  const std::string head = "[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\n";
  struct Case {
    const char* what;
    std::string text;
    int32_t brightness, speed, volume, balance, mute;
  };
  const Case cases[] = {
      {"whole", head + "Caustic Lighting=dword:9\nDorodur Speed=dword:2\nDorodur Sound=dword:11\nMute=dword:1\n",
       9, 2, 11, 50, 1},
      {"truncated in a number", head + "Caustic Lighting=dword:9\nDorodur Speed=dword:2\nDorodur Sound=dword:1", 9,
       2, 101, 50, 0},
      {"truncated in a name", head + "Caustic Lighting=dword:9\nDorodur Spe", 9, 5, 101, 50, 0},
      {"truncated in the group", "[HKEY_CURRENT_USER\\Softw", 3, 5, 101, 50, 0},
      {"garbage line", head + "Caustic Lighting=dword:8\n\x01\x02garbage\nDorodur Speed=dword:2\n", 8, 5, 101, 50, 0},
      {"binary noise", std::string("\x7f" "ELF\0\0\xff\xfe\n", 9) + head + "Mute=dword:1\n", 3, 5, 101, 50, 0},
      {"bad forms", head + "Caustic Lighting=dword:x9\nDorodur Speed=word:2\nDorodur Sound=dword:99999999999\n"
                           "Sound Balance=dword:0x21\nMute=hex:01,00,00,00\n",
       3, 5, 101, 33, 0},
      {"hand edit", "# edited by hand\n\n[hkey_current_user\\software\\quillon software\\screensavers\\marevia]\n"
                    "dorodur speed = dword:8\nDorodur Sound=dword:0x40\n",
       3, 8, 64, 50, 0},
      {"wrong type", head + "Dorodur Speed=sz:ab\nCaustic Lighting=sz:too long\n", 3, 5, 101, 50, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string file = dir / "settings.ini";
    WriteAll(file, c.text);
    Loaded l = Load(file);
    EXPECT_EQ(l.table.rows[0].number, c.brightness) << c.what;
    EXPECT_EQ(l.table.rows[1].number, c.speed) << c.what;
    EXPECT_EQ(l.sound.volume, c.volume) << c.what;
    EXPECT_EQ(l.sound.balance, c.balance) << c.what;
    EXPECT_EQ(l.sound.mute, c.mute) << c.what;

    // Saving what was read leaves a clean file and the old bytes aside when
    // part of them could not be read.
    linuxos::SettingsFile store(file);
    app::SaveSettings(store, kPath, l.table, l.sound, nullptr);
    EXPECT_TRUE(store.LastWriteSucceeded()) << c.what;
    bool damaged = std::string(c.what).find("truncated") == 0 || std::string(c.what).find("garbage") == 0 ||
                   std::string(c.what).find("binary") == 0;
    EXPECT_EQ(access((file + ".damaged").c_str(), F_OK) == 0, damaged) << c.what;
    if (damaged) {
      EXPECT_EQ(ReadAll(file + ".damaged"), c.text) << c.what;
    }
    GKeyFile* check = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(check, file.c_str(), G_KEY_FILE_NONE, nullptr)) << c.what;
    g_key_file_free(check);
    Loaded again = Load(file);
    EXPECT_EQ(again.table.rows[1].number, c.speed) << c.what;
    EXPECT_EQ(again.sound.volume, c.volume) << c.what;
  }
}

// Damage of every kind at every place: a file changed by flipped bits, cut
// short, or with bytes dropped or put in still loads, with the sound values
// in range, and what is saved from it reads back whole and the same.
TEST(SettingsFile, MangledFilesStillLoad) {
  TempDir dir;
  std::string file = dir / "settings.ini";
  {
    linuxos::SettingsFile store(file);
    app::SettingsTable table = SaverTable();
    table.rows[0].number = 7;
    table.rows[1].number = 2;
    app::SaveSettings(store, kPath, table, app::SoundSettings{42, 61, 1}, nullptr);
  }
  const std::string good = ReadAll(file);
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFFFF; };
  for (int round = 0; round < 120; ++round) {
    std::string text = good;
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      size_t at = next() % text.size();
      switch (next() % 4) {
        case 0: text[at] = char(text[at] ^ (1 << (next() % 8))); break;
        case 1: text.resize(at); break;
        case 2: text.erase(at, 1 + next() % 8); break;
        case 3: text.insert(at, 1, char(next() & 0xFF)); break;
      }
      if (text.empty()) text = "x";
    }
    WriteAll(file, text);
    Loaded l = Load(file);
    // A bit flipped inside a number can make another number: the checks
    // bound what the sound values can become.
    EXPECT_GE(l.sound.volume, 1) << round;
    EXPECT_LE(l.sound.volume, 101) << round;
    EXPECT_GE(l.sound.balance, 1) << round;
    EXPECT_LE(l.sound.balance, 101) << round;
    linuxos::SettingsFile store(file);
    app::SaveSettings(store, kPath, l.table, l.sound, nullptr);
    GKeyFile* check = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(check, file.c_str(), G_KEY_FILE_NONE, nullptr)) << round;
    g_key_file_free(check);
    Loaded again = Load(file);
    EXPECT_EQ(again.sound.volume, l.sound.volume) << round;
    EXPECT_EQ(again.table.rows[1].number, l.table.rows[1].number) << round;
    unlink((file + ".damaged").c_str());
  }
}

TEST(SettingsFile, FolderThatCannotBeMadeKeepsValuesForTheRun) {
  TempDir dir;
  WriteAll(dir / "plain", "a file where the folder should be\n");
  linuxos::SettingsFile store(dir / "plain/marevia/settings.ini");
  app::SettingsTable table = SaverTable();
  app::SaveSettings(store, kPath, table, app::SoundSettings{7, 8, 0}, nullptr);
  EXPECT_FALSE(store.LastWriteSucceeded());
}

TEST(SettingsFile, PathThatIsAFolderReadsAsEmpty) {
  TempDir dir;
  Loaded l = Load(dir.Path());
  EXPECT_EQ(l.sound.volume, 101);
  linuxos::SettingsFile store(dir.Path());
  app::SaveSettings(store, kPath, l.table, l.sound, nullptr);
  EXPECT_FALSE(store.LastWriteSucceeded());
}

// A saver killed at any moment of a save leaves the file either as it was
// or as the save meant it: a child saves two different sets in turn, as
// fast as it can, until it is killed.
TEST(SettingsFile, KillDuringSavesLeavesOldOrNewValues) {
  TempDir dir;
  std::string file = dir / "marevia/settings.ini";
  const app::SoundSettings sets[2] = {{11, 21, 0}, {12, 22, 1}};
  auto tableFor = [](int which) {
    app::SettingsTable t = SaverTable();
    t.rows[0].number = 100 + which;
    t.rows[1].number = 200 + which;
    return t;
  };
  // Each save also writes a subkey inside the same open key.
  struct Screens : app::ScreenSettingsIO {
    uint32_t v = 300;
    void LoadScreenSettings(os::RegistryKey&) override {}
    void SaveScreenSettings(os::RegistryKey& key) override {
      std::unique_ptr<os::RegistryKey> s;
      if (key.CreateSubKey("Screen 1", &s) == os::REG_OK)
        s->SetValue("Width", os::RegType::DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
    }
  } screens;
  {
    linuxos::SettingsFile store(file);
    app::SaveSettings(store, kPath, tableFor(0), sets[0], &screens);
  }
  int sawNew = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      linuxos::SettingsFile store(file);
      for (unsigned i = 0;; ++i) {
        screens.v = 300 + (i & 1);
        app::SaveSettings(store, kPath, tableFor(i & 1), sets[i & 1], &screens);
      }
    }
    usleep(2000 + (round * 7919) % 20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    GKeyFile* check = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(check, file.c_str(), G_KEY_FILE_NONE, nullptr)) << round;
    g_key_file_free(check);
    Loaded l = Load(file);
    int which = l.table.rows[0].number - 100;
    ASSERT_TRUE(which == 0 || which == 1) << round << ": " << l.table.rows[0].number;
    sawNew += which;
    EXPECT_EQ(l.table.rows[1].number, 200 + which) << round;
    EXPECT_EQ(l.sound.volume, sets[which].volume) << round;
    EXPECT_EQ(l.sound.balance, sets[which].balance) << round;
    EXPECT_EQ(l.sound.mute, sets[which].mute) << round;
    linuxos::SettingsFile store(file);
    std::unique_ptr<os::RegistryKey> screen;
    ASSERT_EQ(store.OpenKey(os::RegRoot::CurrentUser, (std::string(kPath) + "\\Screen 1").c_str(), &screen),
              os::REG_OK) << round;
    uint32_t width = 0, size = 4;
    screen->QueryValue("Width", nullptr, reinterpret_cast<uint8_t*>(&width), &size);
    EXPECT_EQ(width, 300u + which) << round;
    EXPECT_EQ(access((file + ".damaged").c_str(), F_OK), -1);
  }
  EXPECT_GT(sawNew, 0);  // the kills did land at different moments
}

}  // namespace
