// What the dialog demo programs show the dialogs: settings, sound values and
// two adapters in memory, as the saver would hold them. On exit they print
// the state, so scripts can tell OK from Cancel.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/config_dialog.h"
#include "shell/display_dialogs.h"

namespace dialog_demo {

// Lets the real dialogs run against settings held in memory, with no sound, no registry and
// made-up monitors, adapters and modes. One object serves as the model of both the configuration
// and the display dialogs; it keeps a live state that the dialogs edit and a stored one that
// saving and loading copy to and from. Run picks the dialog by its number, waits for its result
// and prints both states, so a script can compare them.
struct State {
  int32_t brightness = 3, speed = 5;
  char url[256] = "http://www.example.com/";
  int32_t volume = 101, balance = 50, mute = 0, allScreensSame = 0;
  shell::ScreenChoices choices[2];
};

class NoSound : public app::SoundPreview {
 public:
  void Init(gfx::WindowHandle, int32_t, int32_t) override {}
  void PlayResource(uint32_t, bool) override {}
  void SetSilenced(bool) override {}
  void SetVolumeLevel(int32_t) override {}
  void SetPanLevel(int32_t) override {}
};

// Opening a key reports that it is not there, so no browser command is ever found and the web-site
// button has to go through the shell's "open" instead.
class NoRegistry : public os::Registry {
 public:
  long CreateKey(os::RegRoot, const char*, std::unique_ptr<os::RegistryKey>*) override { return os::REG_ACCESS_DENIED; }
  long OpenKey(os::RegRoot, const char*, std::unique_ptr<os::RegistryKey>*) override { return os::REG_FILE_NOT_FOUND; }
};

class DemoSaver : public app::ConfigDialogModel, public shell::DisplaySettingsModel {
 public:
  DemoSaver(os::DialogHost& host, uint32_t adapters) : host_(host), adapters_(adapters) { stored_ = live_; }

  void LoadSettings() override { live_ = stored_; }
  long SaveSettings() override {
    stored_ = live_;
    return os::REG_OK;
  }
  size_t SettingRowCount() override { return 3; }
  app::SettingBinding SettingRow(size_t i) override {
    // Both trackbar rows share one text buffer, since nothing in this class reads the text back.
    if (i == 0) return {4, &live_.brightness, spare_, 1020};
    if (i == 1) return {4, &live_.speed, spare_, 1018};
    return {2, &none_, live_.url, 0};
  }
  std::string Url() override { return live_.url; }
  os::Registry& Registry() override { return registry_; }
  app::SoundValues Sound() override { return {&live_.volume, &live_.balance, &live_.mute}; }
  app::SoundPreview& Preview() override { return sound_; }
  void ShowDisplaySettings(gfx::WindowHandle parent) override { shell::ShowDisplaySettings(host_, *this, parent); }

  uint32_t MonitorCount() override { return 2; }
  uint32_t AdapterCount() override { return adapters_; }
  // With a single adapter both monitors report the same name and, below, the same adapter index 0.
  std::string MonitorAdapterName(uint32_t m) override { return m == 0 || adapters_ < 2 ? "llvmpipe (LLVM 15.0.6, 256 bits)" : "Seconda scheda video"; }
  bool MonitorHasHandle(uint32_t) override { return true; }
  int32_t AdapterOfMonitor(uint32_t m) override { return adapters_ < 2 ? 0 : static_cast<int32_t>(m); }
  shell::AdapterCaps Caps(uint32_t a) override {
    return a == 0 ? shell::AdapterCaps{true, true, true, true} : shell::AdapterCaps{false, false, true, true};
  }
  // The index is not checked; it must stay below 2, the size of the array, which AdapterCount
  // never exceeds here.
  shell::ScreenChoices Choices(uint32_t a) override { return live_.choices[a]; }
  void SetChoices(uint32_t a, const shell::ScreenChoices& c) override { live_.choices[a] = c; }
  uint32_t ModeCount(uint32_t) override { return 3; }
  shell::ModeChoice Mode(uint32_t, uint32_t i) override {
    const shell::ModeChoice modes[] = {{1280, 1024, 22}, {1280, 1024, 23}, {1024, 768, 22}};
    // Valid only for an index below the 3 that ModeCount reports.
    return modes[i];
  }
  int32_t AllScreensSame() override { return live_.allScreensSame; }
  void SetAllScreensSame(int32_t v) override { live_.allScreensSame = v; }

  // The state as the store would keep it, then the state in memory.
  void Print(intptr_t result) {
    // After a successful OK in the configuration dialog the two lines agree. With the sound dialog
    // alone, OK changes only the memory line, because that dialog gets pointers into the live
    // state and no way to save.
    for (const State* s : {&stored_, &live_}) {
      // The value printed as "reverse" is allScreensSame.
      std::printf("%s result=%ld speed=%d brightness=%d volume=%d balance=%d mute=%d reverse=%d",
                  s == &stored_ ? "stored" : "memory", static_cast<long>(result), s->speed, s->brightness,
                  s->volume, s->balance, s->mute, s->allScreensSame);
      for (const shell::ScreenChoices& c : s->choices)
        std::printf(" screen=%d,%d,%u,%u,%u", c.leaveBlack, c.disableHardware, c.preferredWidth,
                    c.preferredHeight, c.preferredFormat);
      std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  os::DialogHost& host_;
  uint32_t adapters_;
  State live_, stored_;
  NoSound sound_;
  NoRegistry registry_;
  char spare_[256] = "";
  int32_t none_ = 0;
};

// demo [106 | 2214 | 200 | 201]: the dialog, with its sub-dialogs behind its buttons.
inline int Run(os::DialogHost& host, int argc, char** argv) {
  // Text that is not a number turns into 0, which matches no dialog.
  const uint32_t id = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 106;
  // Dialog 200 is shown with one adapter, the others with two.
  DemoSaver saver(host, id == 200 ? 1 : 2);
  // An unknown number leaves the result at -1: the untouched states are still printed, and the
  // program exits with 1.
  intptr_t result = -1;
  if (id == 106) result = app::RunConfigurationDialog(host, saver, 0);
  else if (id == 2214) result = app::RunSoundDialog(host, 0, saver.Sound(), saver.Preview());
  else if (id == 200 || id == 201) result = shell::ShowDisplaySettings(host, saver, 0);
  saver.Print(result);
  return result < 0 ? 1 : 0;
}

}  // namespace dialog_demo
