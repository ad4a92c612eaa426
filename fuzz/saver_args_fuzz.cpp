// Fuzzes the Linux saver's command line: the input is argv (words separated
// by NUL bytes; the first word, when it starts with '=', is
// $XSCREENSAVER_WINDOW). The setting options are taken out, the xscreensaver
// options applied, and what is left parsed as the screensaver's switches.
// Everything ends in a mode or a refusal with a message.
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/settings/setting_overrides.h"
#include "platform/linux/xscreensaver/xscreensaver_options.h"
#include "fuzz/fuzz_support.h"
#include "settings/settings_table.h"
#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = fuzz::SplitArguments(data, size, "marevia");
  std::string env;
  bool haveEnv = false;
  if (words.size() > 1 && !words[1].empty() && words[1][0] == '=') {
    env = words[1].substr(1);
    haveEnv = true;
    words.erase(words.begin() + 1);
  }

  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int argc = int(words.size());
  const std::vector<char*> before = argv;
  linuxos::SettingOverrides overrides;
  std::string error;
  if (!linuxos::ParseSettingOverrides(argc, argv.data(), &overrides, &error)) {
    if (error.empty() || argc != int(words.size()) || argv != before) __builtin_trap();
    return 0;
  }
  if (argc < 1 || argv[argc] != nullptr) __builtin_trap();
  // Every value taken is one the store holds for that setting.
  const std::pair<std::optional<uint32_t>, settings::Setting> taken[] = {
      {overrides.speed, settings::Setting::DorodurSpeed}, {overrides.brightness, settings::Setting::CausticLighting},
      {overrides.volume, settings::Setting::DorodurSound}, {overrides.balance, settings::Setting::SoundBalance},
      {overrides.mute, settings::Setting::Mute}};
  for (const auto& [v, s] : taken)
    if (v && !settings::SpecOf(s).InRange(*v)) __builtin_trap();

  std::vector<std::string> rest(argv.begin(), argv.begin() + argc);
  linuxos::HackOptions hack = linuxos::ParseHackOptions(rest, haveEnv ? env.c_str() : nullptr);
  // Help is answered before any mode is chosen: the program prints it and ends.
  if (!hack.error.empty() || hack.help) return 0;
  const shell::SaverMode mode = hack.run.mode;
  if (int(mode) < 0 || int(mode) > 4) __builtin_trap();
  if (hack.run.parentWindow < 0) __builtin_trap();
  if (hack.testWindow && mode != shell::SaverMode::Test) __builtin_trap();
  if (hack.window && !hack.testWindow &&
      (mode != shell::SaverMode::Preview || hack.run.parentWindow != intptr_t(*hack.window)))
    __builtin_trap();
  return 0;
}
