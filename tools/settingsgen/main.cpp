// settingsgen xml|man TEMPLATE OUT: the template with each of its marker
// lines (a comment line `<!-- settings: NAME -->` or `.\" settings: NAME`)
// replaced by that part, written from
// the one table in settings/settings_table.def; a marker it does not know,
// or a template without one, is an error.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_table.h"

namespace {

using settings::SettingSpec;

// The settings with an option, in their place in the descriptions.
std::vector<const SettingSpec*> Listed() {
  std::vector<const SettingSpec*> out;
  for (const SettingSpec& s : settings::kSettings)
    if (s.option && s.xmlPlace > 0) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(),
                   [](const SettingSpec* a, const SettingSpec* b) { return a->xmlPlace < b->xmlPlace; });
  return out;
}

int OptionDefault(const SettingSpec& s) { return s.LoadedDefault() - s.optionOffset; }

// Each line of text after the first indented by `more` beyond `indent`.
std::string Indented(const std::string& indent, const std::string& text, const std::string& more) {
  std::string out = indent;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent + more;
  }
  return out;
}

std::string Sliders(const std::string& in) {
  std::string out;
  for (const SettingSpec* s : Listed()) {
    if (s->IsSwitch()) continue;
    if (*s->xmlNote) out += Indented(in, std::string("<!-- ") + s->xmlNote + " -->", "     ") + "\n";
    const std::string cont = in + "        ";
    out += in + "<number id=\"" + s->option + "\" type=\"slider\" arg=\"--" + s->option + " %\"\n";
    out += cont + "_label=\"" + s->label + "\" _low-label=\"" + s->lowLabel + "\" _high-label=\"" +
           s->highLabel + "\"\n";
    out += cont + "low=\"" + std::to_string(s->OptionLow()) + "\" high=\"" + std::to_string(s->OptionHigh()) +
           "\" default=\"" + std::to_string(OptionDefault(*s)) + "\"/>\n\n";
  }
  return out;
}

// A box that is ticked in the setting's default state and passes the other
// option when cleared.
std::string Switches(const std::string& in) {
  std::string out;
  for (const SettingSpec* s : Listed()) {
    if (!s->IsSwitch()) continue;
    const bool defaultOff = s->LoadedDefault() == s->low;
    const char* shown = defaultOff ? s->offOption : s->option;
    const char* cleared = defaultOff ? s->option : s->offOption;
    out += in + "<boolean id=\"" + shown + "\" _label=\"" + s->label + "\" arg-unset=\"--" + cleared + "\"/>\n";
  }
  return out;
}

std::string Roff(const std::string& option) {
  std::string out;
  for (char c : option) {
    if (c == '-') out += "\\-";
    else out += c;
  }
  return out;
}

std::string Synopsis(const std::string&) {
  std::string out;
  for (const SettingSpec* s : Listed()) {
    if (s->IsSwitch())
      out += ".RB [ \\-\\-" + Roff(s->option) + " | \\-\\-" + Roff(s->offOption) + " ]\n";
    else
      out += ".RB [ \\-\\-" + Roff(s->option) + "\n.IR N ]\n";
  }
  return out;
}

std::string Options(const std::string&) {
  std::string out;
  for (const SettingSpec* s : Listed()) {
    out += ".TP\n";
    if (s->IsSwitch()) {
      out += ".BR \\-\\-" + Roff(s->option) + " \", \" \\-\\-" + Roff(s->offOption) + "\n";
      out += std::string(s->manWhat) + ".\n";
      continue;
    }
    out += ".BI \\-\\-" + Roff(s->option) + " \" N\"\n";
    out += std::string(s->manWhat) + ", " + std::to_string(s->OptionLow());
    if (*s->manLow) out += std::string(" (") + s->manLow + ")";
    out += " to " + std::to_string(s->OptionHigh());
    if (*s->manHigh) out += std::string(" (") + s->manHigh + ")";
    if (*s->manNote) out += std::string(", ") + s->manNote;
    out += "; default " + std::to_string(OptionDefault(*s)) + ".\n";
  }
  return out;
}

// The settings file's lines for the listed settings: a value a load checks
// shows the one the check puts in (full volume, the centre), the others their
// default. Levels stored plus one share one range.
std::string FileValues(const std::string&) {
  std::string out;
  const std::vector<const SettingSpec*> listed = Listed();
  for (size_t i = 0; i < listed.size(); ++i) {
    const SettingSpec& s = *listed[i];
    const int32_t example = s.fallback != 0 ? s.fallback : s.defaultNumber;
    const std::string line = std::string(s.valueName) + "=dword:" + std::to_string(example);
    if (i + 1 == listed.size()) {
      out += ".BR " + line + " .\n";
      break;
    }
    out += ".B " + line + "\n";
    const SettingSpec& next = *listed[i + 1];
    if (s.optionOffset != 0 && next.optionOffset == s.optionOffset && next.low == s.low && next.high == s.high) {
      out += "and\n";
      continue;
    }
    out += "(";
    if (s.optionOffset != 0) out += "level plus one, ";
    out += std::to_string(s.low) + " to " + std::to_string(s.high) + "),\n";
  }
  return out;
}

using Part = std::function<std::string(const std::string& indent)>;

int Generate(const std::map<std::string, Part>& parts, const char* in, const char* out) {
  std::ifstream file(in, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "settingsgen: cannot read %s\n", in);
    return 1;
  }
  std::string result, line;
  int replaced = 0;
  while (std::getline(file, line)) {
    const size_t start = std::min(line.find_first_not_of(' '), line.size());
    std::string name;
    for (const char* marker : {"<!-- settings: ", ".\\\" settings: "})
      if (line.compare(start, std::strlen(marker), marker) == 0) name = line.substr(start + std::strlen(marker));
    if (name.empty()) {
      result += line + "\n";
      continue;
    }
    name = name.substr(0, name.find_first_of(" -"));
    const auto part = parts.find(name);
    if (part == parts.end()) {
      std::fprintf(stderr, "settingsgen: %s: unknown part \"%s\"\n", in, name.c_str());
      return 1;
    }
    result += part->second(line.substr(0, start));
    ++replaced;
  }
  if (replaced == 0) {
    std::fprintf(stderr, "settingsgen: %s has no marker line\n", in);
    return 1;
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << result;
  o.close();
  if (!o) {
    std::fprintf(stderr, "settingsgen: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, std::map<std::string, Part>> kinds = {
      {"xml", {{"sliders", Sliders}, {"switches", Switches}}},
      {"man", {{"synopsis", Synopsis}, {"options", Options}, {"file", FileValues}}},
  };
  const auto kind = argc == 4 ? kinds.find(argv[1]) : kinds.end();
  if (kind == kinds.end()) {
    std::fprintf(stderr, "usage: settingsgen xml|man TEMPLATE OUT\n");
    return 2;
  }
  return Generate(kind->second, argv[2], argv[3]);
}
