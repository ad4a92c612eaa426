// Code page 1252 <-> UTF-8 for the dialog texts: the program's 8-bit text is
// ANSI (1252) on both builds, the table and GTK speak UTF-8.
#pragma once
#include <cstdint>
#include <string>

namespace resources {

namespace detail {
// Unicode of 0x80-0x9F in code page 1252; 0 where the code page has no character.
inline constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

inline void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace detail

// Bytes without a character in the code page become U+FFFD.
inline std::string Cp1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    uint32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = detail::kCp1252High[c - 0x80] ? detail::kCp1252High[c - 0x80] : 0xFFFD;
    detail::AppendUtf8(out, cp);
  }
  return out;
}

// False (and *out incomplete) when the text is not UTF-8 or holds a
// character the code page lacks.
inline bool Utf8ToCp1252(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else return false;
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { *out += static_cast<char>(cp); continue; }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (detail::kCp1252High[k] == cp && cp != 0) found = k;
    if (found < 0) return false;
    *out += static_cast<char>(0x80 + found);
  }
  return true;
}

}  // namespace resources
