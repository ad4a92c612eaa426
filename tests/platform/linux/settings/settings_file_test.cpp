// The settings file as the saver's store: what it writes, how it survives a
// kill in the middle of a save, and how it reads a file that was damaged or
// edited by hand.
#include "platform/linux/settings/settings_file.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>
#include <sstream>
#include <string>

#include "settings/settings_store.h"
#include "tests/platform/linux/settings/temp_dir.h"
#include "tests/settings/saver_table.h"

namespace {

using settings_test::TempDir;
using settings::SettingKind;
constexpr const char* kPath = settings::kRegistryPath;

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
  settings::SettingsTable table = SaverTable();
  settings::SoundSettings sound;
};

Loaded Load(const std::string& file) {
  linuxos::SettingsFile store(file);
  Loaded l;
  settings::LoadSettings(store, kPath, l.table, l.sound, nullptr);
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
    settings::SettingsTable table = SaverTable();
    table.rows[0].number = 7;
    settings::SaveSettings(store, kPath, table, settings::SoundSettings{42, 51, 1}, nullptr);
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
  settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // same values: the file was left alone
}

// What a damaged or hand-edited file gives: every line that can be read,
// defaults for the rest; the old file is kept aside at the first write; a
// value in a wrong form reads as absent.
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
      {"garbage line", head + "Caustic Lighting=dword:8\n\x01\x02garbage\nDorodur Speed=dword:2\n", 8, 2, 101, 50, 0},
      {"binary noise", std::string("\x7f" "ELF\0\0\xff\xfe\n", 9) + head + "Mute=dword:1\n", 3, 5, 101, 50, 1},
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
    settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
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
    settings::SettingsTable table = SaverTable();
    table.rows[0].number = 7;
    table.rows[1].number = 2;
    settings::SaveSettings(store, kPath, table, settings::SoundSettings{42, 61, 1}, nullptr);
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
    settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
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
  settings::SettingsTable table = SaverTable();
  settings::SaveSettings(store, kPath, table, settings::SoundSettings{7, 8, 0}, nullptr);
  EXPECT_FALSE(store.LastWriteSucceeded());
}

TEST(SettingsFile, PathThatIsAFolderReadsAsEmpty) {
  TempDir dir;
  Loaded l = Load(dir.Path());
  EXPECT_EQ(l.sound.volume, 101);
  linuxos::SettingsFile store(dir.Path());
  settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
  EXPECT_FALSE(store.LastWriteSucceeded());
}

// A saver killed at any moment of a save leaves the file either as it was
// or as the save meant it: a child saves two different sets in turn, as
// fast as it can, until it is killed.
TEST(SettingsFile, KillDuringSavesLeavesOldOrNewValues) {
  TempDir dir;
  std::string file = dir / "marevia/settings.ini";
  const settings::SoundSettings sets[2] = {{11, 21, 0}, {12, 22, 1}};
  auto tableFor = [](int which) {
    settings::SettingsTable t = SaverTable();
    t.rows[0].number = 100 + which;
    t.rows[1].number = 200 + which;
    return t;
  };
  // Each save also writes a subkey inside the same open key.
  struct Screens : settings::ScreenSettingsIO {
    uint32_t v = 300;
    void LoadScreenSettings(os::RegistryKey&) override {}
    long SaveScreenSettings(os::RegistryKey& key) override {
      std::unique_ptr<os::RegistryKey> s;
      if (key.CreateSubKey("Screen 1", &s) != os::REG_OK) return os::REG_CANT_WRITE;
      return s->SetValue("Width", os::RegType::DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
    }
  } screens;
  {
    linuxos::SettingsFile store(file);
    settings::SaveSettings(store, kPath, tableFor(0), sets[0], &screens);
  }
  int sawNew = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      linuxos::SettingsFile store(file);
      for (unsigned i = 0;; ++i) {
        screens.v = 300 + (i & 1);
        settings::SaveSettings(store, kPath, tableFor(i & 1), sets[i & 1], &screens);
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

const std::string kHead = "[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\n";

// Saves what a start reads, as a saver does when the file's key is missing
// or the file damaged; the save's result.
long LoadAndSave(const std::string& file) {
  linuxos::SettingsFile store(file);
  Loaded l;
  settings::LoadSettings(store, kPath, l.table, l.sound, nullptr);
  return settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
}

// The copies of a damaged file beside it, by name.
std::vector<std::string> DamagedCopies(const std::string& file) {
  std::vector<std::string> names;
  for (int n = 1; n <= linuxos::kDamagedCopies; ++n) {
    std::string name = file + ".damaged" + (n > 1 ? "." + std::to_string(n) : "");
    if (access(name.c_str(), F_OK) == 0) names.push_back(name);
  }
  return names;
}

// A line that cannot be read costs that line only: every valid line after it
// is read; the values under a group line that cannot be read are not taken
// for another group's.
TEST(SettingsFile, BadLinesAreSkippedAndTheRestIsRead) {
  const std::string other = "[HKEY_CURRENT_USER\\Software\\Other]\n";
  struct Case {
    const char* what;
    std::string text;
    int32_t speed, volume, mute;
  };
  const Case cases[] = {
      {"junk before a value", kHead + "junk\nDorodur Sound=dword:30\n", 5, 30, 0},
      {"junk between values", kHead + "Dorodur Speed=dword:2\n=\n\x01\x02\nDorodur Sound=dword:30\nMute=dword:1\n", 2,
       30, 1},
      {"a value before any group", "Mute=dword:1\n" + kHead + "Dorodur Sound=dword:30\n", 5, 30, 0},
      {"a broken group's values", kHead + "Dorodur Sound=dword:30\n[broken\nMute=dword:1\n", 5, 30, 0},
      {"a group after a broken one", other + "[broken\nx=1\n" + kHead + "Dorodur Speed=dword:7\n", 7, 101, 0},
      {"a NUL in a line", kHead + std::string("Mu\0te=dword:1\n", 14) + "Dorodur Sound=dword:30\n", 5, 30, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string file = dir / "settings.ini";
    WriteAll(file, c.text);
    Loaded l = Load(file);
    EXPECT_EQ(l.table.rows[1].number, c.speed) << c.what;
    EXPECT_EQ(l.sound.volume, c.volume) << c.what;
    EXPECT_EQ(l.sound.mute, c.mute) << c.what;
    EXPECT_EQ(LoadAndSave(file), os::REG_OK) << c.what;
    EXPECT_EQ(ReadAll(file + ".damaged"), c.text) << c.what;
    Loaded again = Load(file);
    EXPECT_EQ(again.sound.volume, c.volume) << c.what;
    EXPECT_EQ(again.sound.mute, c.mute) << c.what;
  }
}

// Nothing the user wrote is deleted: every damaged file is kept under a name
// of its own, the same one once; when every name is taken the file is left
// as it is and the save says so.
TEST(SettingsFile, DamagedCopiesAreNeverReplaced) {
  TempDir dir;
  std::string file = dir / "settings.ini";
  auto damaged = [](int n) { return kHead + "Dorodur Sound=dword:" + std::to_string(n) + "\n\x01 damage " + std::to_string(n) + "\n"; };
  for (int n = 1; n <= linuxos::kDamagedCopies; ++n) {
    WriteAll(file, damaged(n));
    EXPECT_EQ(LoadAndSave(file), os::REG_OK) << n;
    EXPECT_EQ(Load(file).sound.volume, n) << n;
  }
  std::vector<std::string> copies = DamagedCopies(file);
  ASSERT_EQ(copies.size(), size_t(linuxos::kDamagedCopies));
  for (int n = 1; n <= linuxos::kDamagedCopies; ++n) EXPECT_EQ(ReadAll(copies[n - 1]), damaged(n)) << n;

  // A damaged file that is kept already takes no new name.
  WriteAll(file, damaged(3));
  EXPECT_EQ(LoadAndSave(file), os::REG_OK);
  EXPECT_EQ(DamagedCopies(file).size(), size_t(linuxos::kDamagedCopies));

  // No name left: the damaged file stays, still read, and the save says why,
  // and once on stderr (a saver run has no dialog to say it in).
  const std::string last = damaged(50);
  WriteAll(file, last);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadAndSave(file), os::REG_FILE_EXISTS);
  EXPECT_EQ(LoadAndSave(file), os::REG_FILE_EXISTS);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(file + " is damaged and 9 damaged copies are kept"), std::string::npos) << said;
  EXPECT_EQ(ReadAll(file), last);
  EXPECT_EQ(Load(file).sound.volume, 50);
  for (int n = 1; n <= linuxos::kDamagedCopies; ++n) EXPECT_EQ(ReadAll(copies[n - 1]), damaged(n)) << n;
}

// The program never writes what it will not read back: a save beyond what
// the reader takes is refused and the file left alone; a file beyond it is
// read as far as the reader goes and kept whole, through any number of
// starts.
TEST(SettingsFile, NothingIsWrittenThatWouldNotReadBack) {
  TempDir dir;
  std::string file = dir / "settings.ini";
  WriteAll(file, kHead + "Mute=dword:1\n");
  {
    linuxos::SettingsFile store(file);
    std::unique_ptr<os::RegistryKey> key;
    ASSERT_EQ(store.CreateKey(os::RegRoot::CurrentUser, kPath, &key), os::REG_OK);
    const std::vector<uint8_t> big(700 * 1024, 0xAB);  // twice as long as text
    EXPECT_EQ(key->SetValue("Big", os::RegType::BINARY, big.data(), uint32_t(big.size())), os::REG_OK);
    EXPECT_EQ(key->Close(), os::REG_FILE_TOO_LARGE);
  }
  EXPECT_EQ(ReadAll(file), kHead + "Mute=dword:1\n");

  // Two megabytes whose last line is a value: after two starts that value
  // is still on disk, in the file or in a kept copy.
  const std::string huge = kHead + "Padding=sz:" + std::string(2 << 20, 'p') + "\nCaustic Lighting=dword:8\n";
  WriteAll(file, huge);
  EXPECT_EQ(LoadAndSave(file), os::REG_OK);
  EXPECT_EQ(LoadAndSave(file), os::REG_OK);
  std::vector<std::string> copies = DamagedCopies(file);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadAll(copies[0]), huge);
  EXPECT_EQ(Load(file).table.rows[0].number, 3);  // past what the reader takes
}

// Whether a child process finished within a deadline (killed otherwise);
// its exit status.
int WaitWithDeadline(pid_t child, std::chrono::seconds limit, bool* finished) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (auto nap = std::chrono::microseconds(100);; nap = std::min(nap * 2, std::chrono::microseconds(50000))) {
    if (waitpid(child, &status, WNOHANG) == child) {
      *finished = true;
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(nap);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  *finished = false;
  return status;
}

// Anything at the path that is not a regular file reads as no file, without
// being opened (a FIFO's open would block until a writer came), is told
// once on stderr, and stays as it is: the save is refused.
TEST(SettingsFile, WhatIsNotARegularFileIsNeitherOpenedNorReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file, const TempDir& dir)> make;
    mode_t type;  // what stays at the path
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& f, const TempDir&) { mkfifo(f.c_str(), 0600); }, S_IFIFO},
      {"folder", [](const std::string& f, const TempDir&) { mkdir(f.c_str(), 0700); }, S_IFDIR},
      {"link to a FIFO", [](const std::string& f, const TempDir& d) {
         mkfifo((d / "fifo").c_str(), 0600);
         symlink("fifo", f.c_str());
       }, S_IFLNK},
      {"link to a device", [](const std::string& f, const TempDir&) { symlink("/dev/zero", f.c_str()); }, S_IFLNK},
      {"link loop", [](const std::string& f, const TempDir& d) {
         symlink("b", f.c_str());
         symlink("settings.ini", (d / "b").c_str());
       }, S_IFLNK},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = dir / "settings.ini";
    c.make(file, dir);
    // In a child, so that a blocking open fails the test instead of hanging it.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(err[1], 2);
      linuxos::SettingsFile store(file);
      Loaded l;
      settings::LoadSettings(store, kPath, l.table, l.sound, nullptr);
      settings::LoadSettings(store, kPath, l.table, l.sound, nullptr);
      const long saved = settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
      _exit(l.sound.volume == 101 && saved == os::REG_NOT_A_FILE ? 0 : 1);
    }
    close(err[1]);
    bool finished = false;
    const int status = WaitWithDeadline(child, std::chrono::seconds(60), &finished);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(err[0]);
    ASSERT_TRUE(finished) << c.what << ": the read blocked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    EXPECT_NE(said.find(file + " is not a regular file"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(said.find("regular file"), said.rfind("regular file")) << c.what << ": told more than once";
    struct stat st;
    ASSERT_EQ(lstat(file.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.what;
  }
}

// A save that cannot get to the disk says why, and the file keeps what it
// held.
// ... and a save that fails says so once on stderr, with the reason (a
// saver run has no dialog to say it in); one refused at the read (a folder
// in place of the file) was said there.
TEST(SettingsFile, RefusedSavesSayWhy) {
  struct Case {
    const char* what;
    std::function<std::string(const TempDir& dir)> make;  // the settings path
    long expected;
    bool needsUser;  // permissions do not hold for root: the child drops to another user
    const char* says;  // on stderr
  };
  const Case cases[] = {
      {"a folder in place of the file", [](const TempDir& d) {
         mkdir((d / "settings.ini").c_str(), 0700);
         return d / "settings.ini";
       }, os::REG_NOT_A_FILE, false, "is not a regular file: the settings are the defaults"},
      {"a file in place of the folder", [](const TempDir& d) {
         WriteAll(d / "marevia", "x\n");
         return d / "marevia/settings.ini";
       }, os::REG_NOT_A_FILE, false, "cannot be saved (something that is no folder is in the way)"},
      {"a read-only folder", [](const TempDir& d) {
         mkdir((d / "marevia").c_str(), 0755);
         WriteAll(d / "marevia/settings.ini", kHead + "Mute=dword:1\n");
         chmod((d / "marevia").c_str(), 0555);
         chmod(d.Path().c_str(), 0755);
         return d / "marevia/settings.ini";
       }, os::REG_ACCESS_DENIED, true, "cannot be saved (permission denied): it keeps what it held"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = c.make(dir);
    const std::string before = ReadAll(file);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const std::string said = dir / "stderr.txt";
    if (child == 0) {
      const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(3);
      if (c.needsUser && getuid() == 0 && setuid(65534) != 0) _exit(2);
      for (int save = 0; save < 2; ++save) {
        linuxos::SettingsFile store(file);
        settings::SettingsTable table = SaverTable();
        table.rows[1].number = 9;
        const long saved = settings::SaveSettings(store, kPath, table, settings::SoundSettings{7, 8, 0}, nullptr);
        if (saved != c.expected) _exit(1);
      }
      _exit(0);
    }
    bool finished = false;
    const int status = WaitWithDeadline(child, std::chrono::seconds(60), &finished);
    ASSERT_TRUE(finished) << c.what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << WEXITSTATUS(status);
    EXPECT_EQ(ReadAll(file), before) << c.what;
    const std::string text = ReadAll(said);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
    EXPECT_EQ(text.find("marevia: " + file + " " + c.says), 0u) << c.what << ": " << text;
  }
}

// A settings file that is a symbolic link (a dotfile manager's) stays one:
// the file it leads to is read, replaced beside itself, and its damaged
// copy kept beside it.
TEST(SettingsFile, ASymbolicLinkStaysOne) {
  TempDir dir;
  mkdir((dir / "dotfiles").c_str(), 0700);
  mkdir((dir / "config").c_str(), 0700);
  const std::string target = dir / "dotfiles/marevia.ini", file = dir / "config/settings.ini";
  WriteAll(target, kHead + "Dorodur Sound=dword:30\n\x01 damage\n");
  ASSERT_EQ(symlink("../dotfiles/marevia.ini", file.c_str()), 0);
  ASSERT_EQ(symlink("config/settings.ini", (dir / "second").c_str()), 0);  // a chain of two
  for (const std::string& path : {file, dir / "second"}) {
    linuxos::SettingsFile store(path);
    Loaded l;
    settings::LoadSettings(store, kPath, l.table, l.sound, nullptr);
    EXPECT_EQ(l.sound.volume, path == file ? 30 : 40) << path;
    l.sound.volume = path == file ? 40 : 41;
    EXPECT_EQ(settings::SaveSettings(store, kPath, l.table, l.sound, nullptr), os::REG_OK) << path;
  }
  struct stat st;
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Load(target).sound.volume, 41);
  EXPECT_EQ(ReadAll(target + ".damaged"), kHead + "Dorodur Sound=dword:30\n\x01 damage\n");
  EXPECT_EQ(DamagedCopies(file).size(), 0u);  // beside the file, not the link
}

// Instances that start together on a damaged file (one per monitor) take
// turns: the damaged bytes are kept, once, and every instance reads the
// values. Many rounds, all instances released at once.
TEST(SettingsFile, InstancesStartingTogetherKeepTheDamagedFile) {
  constexpr int kRounds = 40, kInstances = 6;
  const std::string text = kHead + "Dorodur Sound=dword:30\n\x01 damage\nMute=dword:1\n";
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const std::string file = dir / "settings.ini";
    WriteAll(file, text);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kInstances; ++i) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(gate[1]);
        char c;
        while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        linuxos::SettingsFile store(file);
        Loaded l;
        settings::LoadSettings(store, kPath, l.table, l.sound, nullptr);
        const long saved = settings::SaveSettings(store, kPath, l.table, l.sound, nullptr);
        _exit(l.sound.volume == 30 && l.sound.mute == 1 && saved == os::REG_OK ? 0 : 1);
      }
      children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);  // every instance goes now
    for (pid_t child : children) {
      bool finished = false;
      const int status = WaitWithDeadline(child, std::chrono::seconds(60), &finished);
      ASSERT_TRUE(finished) << round;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
    }
    std::vector<std::string> copies = DamagedCopies(file);
    ASSERT_EQ(copies.size(), 1u) << round;
    EXPECT_EQ(ReadAll(copies[0]), text) << round;
    Loaded l = Load(file);
    EXPECT_EQ(l.sound.volume, 30) << round;
    EXPECT_EQ(l.sound.mute, 1) << round;
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The bytes of the process's address space now (VmSize).
size_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return size_t(std::stoull(line.substr(7))) * 1024;
  return 0;
}
#endif

// Reading takes memory by the file's size, not by the most it would read: a
// small file loads with little address space to spare. (Not in the
// sanitized build: its shadow memory leaves no address-space limit to set.)
#if !defined(__SANITIZE_ADDRESS__)
TEST(SettingsFile, ReadingTakesMemoryByTheFileSize) {
  TempDir dir;
  const std::string file = dir / "settings.ini";
  WriteAll(file, kHead + "Dorodur Sound=dword:30\n");
  Load(file);  // whatever the first read sets up once, before the limit
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for a few hundred kilobytes more: less than the most a read takes.
    const rlim_t room = AddressSpaceBytes() + (384 << 10);
    struct rlimit limit = {room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    try {
      _exit(Load(file).sound.volume == 30 ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(3);
    }
  }
  bool finished = false;
  const int status = WaitWithDeadline(child, std::chrono::seconds(60), &finished);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong value, 2: no limit set, 3: out of memory";
}
#endif

// A save removes only its own temporaries left by a killed saver, never a
// file of the user's beside the settings, however old.
TEST(SettingsFile, OnlyItsOwnLeftoversAreRemoved) {
  TempDir dir;
  const std::string file = dir / "settings.ini";
  struct Beside {
    std::string name;
    bool removed;
  };
  const Beside beside[] = {{"settings.ini.backup", false}, {"settings.ini.saving-Ab12Cd", true},
                           {"settings.ini.Ab12Cd", false}, {"settings.ini.saving-x", false}};
  for (const Beside& b : beside) {
    WriteAll(dir / b.name, "mine\n");
    const struct timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes((dir / b.name).c_str(), old);
  }
  EXPECT_EQ(LoadAndSave(file), os::REG_OK);
  for (const Beside& b : beside) EXPECT_EQ(access((dir / b.name).c_str(), F_OK) != 0, b.removed) << b.name;
}

}  // namespace
