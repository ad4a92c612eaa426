/*
 * Registry keys and values are served from a GKeyFile that is loaded when the first key opens and
 * handed back to storage when the last one closes. Open turns a root and path into a group name,
 * takes a use through BeginUse and returns a SettingsFileKey, whose destructor gives that use back
 * through EndUse. In between, reads and writes touch only the shared GKeyFile in memory, through
 * EncodeValue and DecodeValue for the text forms and EscapeName and UnescapeName for the names.
 * Read salvages what it can of a damaged file and remembers the original bytes, which Write has
 * kept aside before it replaces the file.
 */
#include "platform/linux/settings_file.h"

#include <dirent.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

namespace linuxos {

namespace {

// A settings file is a few hundred bytes; anything past this is not one.
constexpr size_t kMaxFileBytes = 1 << 20;
// GKeyFile puts the comment sign before each line itself, so the text carries none.
constexpr char kTopComment[] =
    " Marevia 3D settings: one group per registry key. Values: dword:N (decimal or 0x hex),\n"
    " sz:TEXT, hex:01,02,... (binary), hex(T):... (type T, in hex).";

const char* RootName(os::RegRoot root) {
  return root == os::RegRoot::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

// Registry names may hold any byte; key-file names may not. Bytes the key
// file would misread become %XX, so every name survives a round trip and the
// usual names stay as they are.
std::string EscapeName(const std::string& name, bool valueName) {
  // A value really named "@" is escaped to "%40" below, so it cannot be mistaken for the default
  // value.
  if (valueName && name.empty()) return "@";  // the key's default value
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up pass the range test below and print as two hex digits
    // rather than as a sign-extended number.
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool edge = (i == 0 || i + 1 == name.size()) && c == ' ';
    // The percent sign is escaped too: a name "%41" is stored as "%2541" and does not come back as
    // "A". An equals sign, outer spaces or a leading # matter only in value names, since a group
    // name stands between brackets.
    bool special = c == '%' || c == '[' || c == ']' || c < 0x20 || c >= 0x7F ||
                   (valueName && (c == '=' || edge || (i == 0 && c == '#') ||
                                  (name.size() == 1 && c == '@')));
    if (special) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Undoes EscapeName for value names. A percent sign without two hex digits after it, as a hand
// edit may leave, is kept as it stands.
std::string UnescapeName(const std::string& stored) {
  if (stored == "@") return "";
  std::string out;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '%' && i + 2 < stored.size() && std::isxdigit(static_cast<unsigned char>(stored[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(stored[i + 2]))) {
      out += static_cast<char>(std::strtoul(stored.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += stored[i];
    }
  }
  return out;
}

// A null or empty path means the root's own group. Outer backslashes are dropped and inner ones
// kept, so "\Software\App\" under the current user becomes "HKEY_CURRENT_USER\Software\App".
std::string GroupName(os::RegRoot root, const char* path) {
  std::string p = path ? path : "";
  while (!p.empty() && p.front() == '\\') p.erase(p.begin());
  while (!p.empty() && p.back() == '\\') p.pop_back();
  std::string group = RootName(root);
  if (!p.empty()) group += "\\" + EscapeName(p, false);
  return group;
}

// Text must pass both tests to be stored as "sz:": GKeyFile takes C strings, so a zero byte inside
// would cut the value short, and it refuses to return a string that is not UTF-8.
bool ValidUtf8Text(const uint8_t* data, uint32_t size) {
  return std::memchr(data, 0, size) == nullptr &&
         g_utf8_validate(reinterpret_cast<const char*>(data), size, nullptr);
}

// Uses a readable form only when it loses nothing, and falls back to hex otherwise: a DWORD that
// is not four bytes long, or a string without its final zero, keeps its exact bytes and type that
// way.
std::string EncodeValue(uint32_t type, const uint8_t* data, uint32_t size) {
  if (type == os::RegType::DWORD && size == 4) {
    uint32_t v;
    std::memcpy(&v, data, 4);
    return "dword:" + std::to_string(v);
  }
  // The final zero is left out of the text and DecodeValue adds it again: the bytes 41 00 become
  // "sz:A". The test for size > 0 must come first, or size - 1 would wrap around.
  if (type == os::RegType::SZ && size > 0 && data[size - 1] == 0 && ValidUtf8Text(data, size - 1))
    return "sz:" + std::string(reinterpret_cast<const char*>(data), size - 1);
  char head[32];
  if (type == os::RegType::BINARY)
    std::snprintf(head, sizeof head, "hex:");
  else
    std::snprintf(head, sizeof head, "hex(%x):", type);
  // An empty value leaves just the head, such as "hex:", which DecodeValue reads back as zero
  // bytes.
  std::string out = head;
  for (uint32_t i = 0; i < size; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", data[i]);
    out += b;
  }
  return out;
}

bool ParseUnsigned(const std::string& text, int base, uint64_t limit, uint64_t* out) {
  // strtoull would skip leading blanks and accept a sign, so the first character must already be a
  // digit. A hex letter passes here even in base 10, but then fails the check that the whole text
  // was used.
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || v > limit) return false;
  *out = v;
  return true;
}

// The stored text back to a registry value; false for anything that is not
// one of the forms above (a hand edit gone wrong): the value counts as absent.
bool DecodeValue(const std::string& text, uint32_t* type, std::vector<uint8_t>* bytes) {
  // On failure the vector may hold the bytes read so far and the type is not set, so callers must
  // look at the result first.
  bytes->clear();
  if (text.rfind("dword:", 0) == 0) {
    std::string n = text.substr(6);
    uint64_t v = 0;
    // The base is chosen here and not by strtoull, so "dword:010" is ten and "dword:0x1F" is 31.
    // Values above 32 bits, such as 4294967296, are refused. With nothing after the colon, n[0] is
    // the terminator and fails the digit test.
    bool ok = (n.rfind("0x", 0) == 0 || n.rfind("0X", 0) == 0) ? ParseUnsigned(n.substr(2), 16, 0xFFFFFFFFu, &v)
                                                                : (std::isdigit(static_cast<unsigned char>(n[0])) &&
                                                                   ParseUnsigned(n, 10, 0xFFFFFFFFu, &v));
    if (!ok) return false;
    uint32_t d = static_cast<uint32_t>(v);
    bytes->resize(4);
    std::memcpy(bytes->data(), &d, 4);
    *type = os::RegType::DWORD;
    return true;
  }
  if (text.rfind("sz:", 0) == 0) {
    bytes->assign(text.begin() + 3, text.end());
    bytes->push_back(0);
    *type = os::RegType::SZ;
    return true;
  }
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string head = text.substr(0, colon);
  uint64_t t = os::RegType::BINARY;
  if (head != "hex") {
    // Six characters is the shortest typed head, one digit between the brackets: for "hex(7)" the
    // call below takes one character from position 4, the "7".
    if (head.size() < 6 || head.rfind("hex(", 0) != 0 || head.back() != ')') return false;
    if (!ParseUnsigned(head.substr(4, head.size() - 5), 16, 0xFFFFFFFFu, &t)) return false;
  }
  std::string list = text.substr(colon + 1);
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && list[at] == ' ') ++at;
    size_t end = list.find(',', at);
    std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    uint64_t b = 0;
    // An empty item fails in ParseUnsigned, so "01,,02" is refused as a whole. The length test
    // also refuses "001", though its value would fit a byte.
    if (item.size() > 2 || !ParseUnsigned(item, 16, 0xFF, &b)) return false;
    bytes->push_back(static_cast<uint8_t>(b));
    if (end == std::string::npos) break;
    at = end + 1;
    // Without this test "01," would end the loop normally and pass as one byte.
    if (at == list.size()) return false;  // a trailing comma
  }
  *type = static_cast<uint32_t>(t);
  return true;
}

// Comments are kept so that a user's own notes survive a rewrite. One unreadable line fails the
// whole load and may leave the GKeyFile partly filled, so Read starts again with a new one after a
// failure.
bool LoadText(GKeyFile* file, const std::string& text) {
  return g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// g_file_set_contents writes "<file>.XXXXXX" and renames it; a process killed
// in between leaves that temporary behind. Old ones are removed.
void RemoveStaleTemporaries(const std::string& path) {
  std::string dir = DirectoryOf(path);
  // For a path without a slash, rfind gives npos and adding one wraps to 0, so the whole path is
  // the base name.
  std::string base = path.substr(path.rfind('/') + 1) + ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Exactly six characters must follow the dot. "settings.ini.damaged" has seven there, so the
    // kept copy is not taken for a temporary.
    if (name.size() != base.size() + 6 || name.compare(0, base.size(), base) != 0) continue;
    std::string full = dir + "/" + name;
    struct stat st;
    // The age limit of 600 seconds spares a temporary that another process may be writing right
    // now. lstat looks at the entry itself, so a symbolic link is left alone.
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 600) unlink(full.c_str());
  }
  closedir(d);
}

class DiskStorage : public SettingsStorage {
 public:
  bool Load(const std::string& path, size_t limit, std::string* text) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> chunk(limit);
    // A file shorter than the limit sets the stream's fail state, but gcount still tells how many
    // bytes arrived.
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    text->assign(chunk.data(), static_cast<size_t>(in.gcount()));
    return true;
  }

  void KeepDamaged(const std::string& path, const std::string& text) override {
    // A hard link keeps every byte (even past what was read); a copy of what
    // was read otherwise.
    std::string kept = path + ".damaged";
    g_mkdir_with_parents(DirectoryOf(path).c_str(), 0700);
    unlink(kept.c_str());
    // The link keeps the old bytes because Replace renames a new file over the path instead of
    // writing into the existing one.
    if (link(path.c_str(), kept.c_str()) != 0)
      g_file_set_contents(kept.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
  }

  bool Replace(const std::string& path, const std::string& text) override {
    // On a first run the folder does not exist yet; it is made for the owner alone.
    g_mkdir_with_parents(DirectoryOf(path).c_str(), 0700);
    RemoveStaleTemporaries(path);
    return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
  }
};

}  // namespace

SettingsStorage& SettingsStorage::Disk() {
  static DiskStorage disk;
  return disk;
}

// An open key: a group name plus one use of the owner. The SettingsFile must outlive its keys,
// because closing one calls back into it and, for the last one, may write the file.
class SettingsFileKey : public os::RegistryKey {
 public:
  SettingsFileKey(SettingsFile* owner, std::string group) : owner_(owner), group_(std::move(group)) {}
  ~SettingsFileKey() override { owner_->EndUse(); }

  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    std::string stored = StoredName(name ? name : "");
    if (stored.empty()) return os::REG_FILE_NOT_FOUND;
    gchar* text = g_key_file_get_string(owner_->file_, group_.c_str(), stored.c_str(), nullptr);
    // Null also covers a value GKeyFile cannot return as a string, for instance one with invalid
    // UTF-8.
    if (!text) return os::REG_FILE_NOT_FOUND;
    uint32_t t = 0;
    std::vector<uint8_t> bytes;
    bool ok = DecodeValue(text, &t, &bytes);
    g_free(text);
    if (!ok) return os::REG_FILE_NOT_FOUND;
    return os::AnswerQuery(t, bytes.data(), static_cast<uint32_t>(bytes.size()), type, data, size);
  }

  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    // Null data with size 0 is a valid empty value; EncodeValue then never touches the pointer.
    if (size && !data) return os::REG_INVALID_PARAMETER;
    std::string n = name ? name : "";
    std::string stored = StoredName(n);
    // A name already in the file keeps its stored spelling, so setting "VOLUME" changes an
    // existing "Volume" instead of adding a second entry.
    if (stored.empty()) stored = EscapeName(n, true);
    std::string text = EncodeValue(type, data, size);
    g_key_file_set_string(owner_->file_, group_.c_str(), stored.c_str(), text.c_str());
    // Set even when the value is the same as before; Write compares the whole text and finds out.
    owner_->changed_ = true;
    return os::REG_OK;
  }

  long CreateSubKey(const char* name, std::unique_ptr<os::RegistryKey>* out) override {
    std::string sub = name ? name : "";
    while (!sub.empty() && sub.front() == '\\') sub.erase(sub.begin());
    if (sub.empty()) return os::REG_INVALID_PARAMETER;
    // The subkey takes a use of its own, so it stays valid after this key closes, and the file is
    // not read again in between.
    return owner_->Open(group_ + "\\" + EscapeName(sub, false), true, out);
  }

 private:
  // The spelling under which the file holds this value name, matched without
  // regard to case as the registry does; "" when there is none.
  std::string StoredName(const std::string& name) const {
    std::string found;
    // This is null when the key exists only through its subkeys and has no group of its own; the
    // loop then finds nothing.
    gchar** keys = g_key_file_get_keys(owner_->file_, group_.c_str(), nullptr, nullptr);
    for (gchar** k = keys; k && *k; ++k) {
      // The stored name is unescaped before comparing, so different escapes of one name match.
      // Only ASCII letters ignore case, and the first match wins.
      if (g_ascii_strcasecmp(UnescapeName(*k).c_str(), name.c_str()) == 0) {
        found = *k;
        break;
      }
    }
    g_strfreev(keys);
    return found;
  }

  SettingsFile* owner_;
  std::string group_;
};

SettingsFile::SettingsFile(std::string path, SettingsStorage& storage)
    : path_(std::move(path)), storage_(storage), file_(g_key_file_new()) {}

// Only frees memory: changes reach storage when the last key closes, not here.
SettingsFile::~SettingsFile() { g_key_file_free(file_); }

std::string SettingsFile::DefaultPath() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative path in either variable is passed over, since it would make the file depend on the
  // working directory.
  if (config && config[0] == '/')
    base = config;
  else if (home && home[0] == '/')
    base = std::string(home) + "/.config";
  else
    base = std::string(g_get_home_dir()) + "/.config";
  return base + "/marevia/settings.ini";
}

long SettingsFile::CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  return Open(GroupName(root, path), true, out);
}

long SettingsFile::OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  return Open(GroupName(root, path), false, out);
}

long SettingsFile::Open(const std::string& group, bool create, std::unique_ptr<os::RegistryKey>* out) {
  // Must come before the lookup, since it may load the file. The use taken here passes to the new
  // key, or is given back below when nothing is found.
  BeginUse();
  std::string stored = FindGroup(group);
  if (stored.empty()) {
    // A key with subkeys exists though the file has no group of its own for it.
    bool parent = false;
    // With only "[HKEY_CURRENT_USER\Software\App]" in the file, "HKEY_CURRENT_USER\Software"
    // counts as existing. The test for a backslash right after the prefix keeps a group such as
    // "HKEY_CURRENT_USER\Software2" from counting as its subkey.
    gchar** groups = g_key_file_get_groups(file_, nullptr);
    for (gchar** g = groups; g && *g && !parent; ++g)
      parent = std::strlen(*g) > group.size() && g_ascii_strncasecmp(*g, group.c_str(), group.size()) == 0 &&
               (*g)[group.size()] == '\\';
    g_strfreev(groups);
    if (!create && !parent) {
      EndUse();
      return os::REG_FILE_NOT_FOUND;
    }
    // A key known only through its subkeys gets no group now; the first SetValue creates it.
    stored = group;
    if (!parent) {
      // GKeyFile has no call that adds an empty group; a key added and
      // removed leaves one.
      g_key_file_set_value(file_, stored.c_str(), "x", "");
      g_key_file_remove_key(file_, stored.c_str(), "x", nullptr);
      changed_ = true;
    }
  }
  *out = std::make_unique<SettingsFileKey>(this, stored);
  return os::REG_OK;
}

// Both names are in escaped form, so they are compared without unescaping.
std::string SettingsFile::FindGroup(const std::string& group) const {
  std::string found;
  gchar** groups = g_key_file_get_groups(file_, nullptr);
  for (gchar** g = groups; g && *g; ++g) {
    if (g_ascii_strcasecmp(*g, group.c_str()) == 0) {
      found = *g;
      break;
    }
  }
  g_strfreev(groups);
  return found;
}

void SettingsFile::BeginUse() {
  // Only the step from 0 to 1 reads. Keys opened later share the same GKeyFile and see changes not
  // yet written.
  if (openKeys_++ == 0) Read();
}

void SettingsFile::EndUse() {
  if (--openKeys_ == 0 && changed_) Write();
}

void SettingsFile::Read() {
  g_key_file_free(file_);
  file_ = g_key_file_new();
  changed_ = false;
  damagedText_.clear();
  loadedText_.clear();

  std::string text;
  // One byte more than allowed is requested, so a file that is too long shows itself by its size.
  if (!storage_.Load(path_, kMaxFileBytes + 1, &text)) text.clear();
  // Taken before any trimming: each cut below makes the text differ from it, which marks the file
  // as damaged.
  const std::string original = text;
  if (text.size() > kMaxFileBytes) text.resize(kMaxFileBytes);
  // Every line this program writes ends in a newline: a last line without
  // one was cut short, and its value may be cut short too.
  if (!text.empty() && text.back() != '\n') text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);

  if (!LoadText(file_, text)) {
    // Keep the longest run of whole lines from the start that still reads.
    std::vector<size_t> ends;
    // Each entry is the offset just past a newline, so ends[k - 1] is the length of the first k
    // lines.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ends.push_back(at + 1);
    size_t good = 0, bad = ends.size();  // prefixes of `good` lines read; of `bad` lines do not
    // Halving works because a prefix with an unreadable line stays unreadable however much
    // follows. With five lines and the third one bad, two lines read, then three do not, and the
    // first two are kept.
    while (bad - good > 1) {
      size_t mid = (good + bad) / 2;
      GKeyFile* probe = g_key_file_new();
      bool ok = LoadText(probe, text.substr(0, ends[mid - 1]));
      g_key_file_free(probe);
      (ok ? good : bad) = mid;
    }
    text.resize(good ? ends[good - 1] : 0);
    g_key_file_free(file_);
    file_ = g_key_file_new();
    LoadText(file_, text);
  }
  if (text != original) damagedText_ = original;

  // GKeyFile's own output is stored rather than the raw text, so that Write compares like with
  // like and mere differences in layout do not count as a change.
  gsize n = 0;
  gchar* data = g_key_file_to_data(file_, &n, nullptr);
  loadedText_.assign(data, n);
  g_free(data);
}

void SettingsFile::Write() {
  changed_ = false;
  gchar* top = g_key_file_get_comment(file_, nullptr, nullptr, nullptr);
  // Added only where the file has no top comment, so one the user wrote stays.
  if (!top || !*top) g_key_file_set_comment(file_, nullptr, nullptr, kTopComment, nullptr);
  g_free(top);
  gsize n = 0;
  gchar* data = g_key_file_to_data(file_, &n, nullptr);
  std::string text(data, n);
  g_free(data);
  // Values set to what they already were cost no write, but a damaged file is replaced even then.
  if (text == loadedText_ && damagedText_.empty()) return;

  if (!damagedText_.empty()) {
    // The old file stays whole beside the new one.
    storage_.KeepDamaged(path_, damagedText_);
    damagedText_.clear();
  }
  lastWriteOk_ = storage_.Replace(path_, text);
  // Moves on only after a successful replacement, so it does not claim text that storage failed to
  // take.
  if (lastWriteOk_) loadedText_ = text;
}

}  // namespace linuxos
