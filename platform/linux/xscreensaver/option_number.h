// A number given to a command-line option, read the way a slider's value
// or a hand-typed one is: an optional sign, digits, an optional fraction.
// Out of range it becomes the nearest valid whole number (the hack runs, with
// a warning); anything else is not a number at all (the option is refused).
// Shared by the hack's options (xscreensaver_options.h) and the setting
// options (setting_overrides.h).
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace linuxos {

struct OptionNumber {
  int64_t value = 0;     // within [low, high]
  bool adjusted = false; // the text said something else (out of range or a fraction)
};

inline std::optional<OptionNumber> ReadOptionNumber(const std::string& text, int64_t low,
                                                    int64_t high) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long double v = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
    v = v * 10 + (text[i] - '0');
  long double fraction = 0, scale = 1;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
      fraction += (text[i] - '0') * (scale /= 10);
  }
  if (!digits || i != text.size() || !std::isfinite(v)) return std::nullopt;
  long double exact = negative ? -(v + fraction) : v + fraction;
  long double rounded = std::round(exact);
  OptionNumber n;
  n.value = rounded < low ? low : rounded > high ? high : int64_t(rounded);
  n.adjusted = exact != (long double)n.value;
  return n;
}

// "--speed 12: the range is 1 to 9 (whole numbers); using 9"
inline std::string AdjustedWarning(const std::string& option, const std::string& text,
                                   int64_t low, int64_t high, int64_t used) {
  return option + " " + text + ": the range is " + std::to_string(low) + " to " +
         std::to_string(high) + " (whole numbers); using " + std::to_string(used);
}

}  // namespace linuxos
