#include "platform/linux/settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace linuxos {

namespace {

// A settings file is a few hundred bytes; anything past this is not one.
constexpr size_t kMaxFileBytes = 1 << 20;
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
  if (valueName && name.empty()) return "@";  // the key's default value
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool edge = (i == 0 || i + 1 == name.size()) && c == ' ';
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

std::string GroupName(os::RegRoot root, const char* path) {
  std::string p = path ? path : "";
  while (!p.empty() && p.front() == '\\') p.erase(p.begin());
  while (!p.empty() && p.back() == '\\') p.pop_back();
  std::string group = RootName(root);
  if (!p.empty()) group += "\\" + EscapeName(p, false);
  return group;
}

bool ValidUtf8Text(const uint8_t* data, uint32_t size) {
  return std::memchr(data, 0, size) == nullptr &&
         g_utf8_validate(reinterpret_cast<const char*>(data), size, nullptr);
}

std::string EncodeValue(uint32_t type, const uint8_t* data, uint32_t size) {
  if (type == os::RegType::DWORD && size == 4) {
    uint32_t v;
    std::memcpy(&v, data, 4);
    return "dword:" + std::to_string(v);
  }
  if (type == os::RegType::SZ && size > 0 && data[size - 1] == 0 && ValidUtf8Text(data, size - 1))
    return "sz:" + std::string(reinterpret_cast<const char*>(data), size - 1);
  char head[32];
  if (type == os::RegType::BINARY)
    std::snprintf(head, sizeof head, "hex:");
  else
    std::snprintf(head, sizeof head, "hex(%x):", type);
  std::string out = head;
  for (uint32_t i = 0; i < size; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", data[i]);
    out += b;
  }
  return out;
}

bool ParseUnsigned(const std::string& text, int base, uint64_t limit, uint64_t* out) {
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
  bytes->clear();
  if (text.rfind("dword:", 0) == 0) {
    std::string n = text.substr(6);
    uint64_t v = 0;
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
    if (item.size() > 2 || !ParseUnsigned(item, 16, 0xFF, &b)) return false;
    bytes->push_back(static_cast<uint8_t>(b));
    if (end == std::string::npos) break;
    at = end + 1;
    if (at == list.size()) return false;  // a trailing comma
  }
  *type = static_cast<uint32_t>(t);
  return true;
}

bool LoadText(GKeyFile* file, const std::string& text) {
  return g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// A save writes "<file>.saving-XXXXXX" and renames it; a process killed in
// between leaves that temporary behind. Old ones are removed, and nothing
// else: "<file>.backup" is the user's.
constexpr char kTemporaryMark[] = ".saving-";
void RemoveStaleTemporaries(const std::string& path) {
  std::string dir = DirectoryOf(path);
  std::string base = path.substr(path.rfind('/') + 1) + kTemporaryMark;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() != base.size() + 6 || name.compare(0, base.size(), base) != 0) continue;
    std::string full = dir + "/" + name;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 600) unlink(full.c_str());
  }
  closedir(d);
}

// A registry code for why a file operation failed, for the message a
// refused save shows.
long CodeOf(int error) {
  switch (error) {
    case EACCES: case EPERM: case EROFS: return os::REG_ACCESS_DENIED;
    case ENOSPC: case EDQUOT: return os::REG_DISK_FULL;
    case EISDIR: case ENOTDIR: case ELOOP: return os::REG_NOT_A_FILE;
    case EFBIG: return os::REG_FILE_TOO_LARGE;
    default: return os::REG_CANT_WRITE;
  }
}

// The file a path leads to through symbolic links (a dotfile manager's
// link stays a link: the file it points to is read and replaced). A chain
// that does not end in 40 steps ends at a link, which is no regular file.
std::string FollowLinks(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(st.st_size > 0 ? size_t(st.st_size) + 1 : size_t(4096), '\0');
    ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) return at;
    target.resize(size_t(n));
    at = target[0] == '/' ? target : DirectoryOf(at) + "/" + target;
  }
  return at;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Whether the file at `copy` holds the bytes of `original` (same inode, or
// same size and contents).
bool SameBytes(const std::string& copy, const std::string& original) {
  struct stat a, b;
  if (stat(copy.c_str(), &a) != 0 || stat(original.c_str(), &b) != 0) return false;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  if (!S_ISREG(a.st_mode) || a.st_size != b.st_size) return false;
  std::ifstream x(copy, std::ios::binary), y(original, std::ios::binary);
  std::vector<char> p(1 << 16), q(1 << 16);
  while (x && y) {
    x.read(p.data(), std::streamsize(p.size()));
    y.read(q.data(), std::streamsize(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
  }
  return x.eof() && y.eof();
}

class DiskStorage : public SettingsStorage {
 public:
  void Lock(const std::string& path) override {
    // The folder is locked, not the file: a replacement is a new file.
    lock_ = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) return;  // no folder yet: nothing to read, and writes make the same file
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto nap = std::chrono::microseconds(200);
    while (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "marevia: %s stays locked by another process; going on without the lock\n",
                     DirectoryOf(path).c_str());
        break;
      }
      std::this_thread::sleep_for(nap);
      nap = std::min(nap * 2, std::chrono::microseconds(20000));
    }
  }

  void Unlock() override {
    if (lock_ >= 0) close(lock_);  // closing lets the lock go
    lock_ = -1;
  }

  long Load(const std::string& path, size_t limit, std::string* text, int* error) override {
    text->clear();
    const std::string file = FollowLinks(path);
    struct stat st;
    if (lstat(file.c_str(), &st) != 0) {
      *error = errno;
      return errno == ENOENT || errno == ENOTDIR ? os::REG_FILE_NOT_FOUND : CodeOf(errno);
    }
    if (!S_ISREG(st.st_mode)) return os::REG_NOT_A_FILE;  // a FIFO would block the open
    // Non-blocking and without following links: what is opened is checked
    // again, in case the path changed since.
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return errno == ENOENT ? os::REG_FILE_NOT_FOUND : errno == ELOOP ? os::REG_NOT_A_FILE : CodeOf(errno);
    }
    long result = os::REG_OK;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      result = os::REG_NOT_A_FILE;
    } else {
      // Sized to the file; one more byte than its size tells that it grew.
      size_t want = std::min(limit, size_t(st.st_size) + 1);
      text->resize(want);
      size_t got = 0;
      while (got < want) {
        ssize_t n = read(fd, text->data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          *error = errno;
          result = CodeOf(errno);
        }
        if (n <= 0) break;
        got += size_t(n);
        if (got == want && want < limit) text->resize(want = std::min(limit, want * 2));
      }
      text->resize(got);
    }
    close(fd);
    return result;
  }

  long KeepDamaged(const std::string& path, const std::string& text) override {
    const std::string file = FollowLinks(path);
    for (int n = 1; n <= kDamagedCopies; ++n) {
      const std::string kept = file + ".damaged" + (n > 1 ? "." + std::to_string(n) : "");
      struct stat st;
      if (lstat(kept.c_str(), &st) == 0) {
        if (SameBytes(kept, file)) return os::REG_OK;
        continue;
      }
      // A hard link keeps every byte, even past what was read; it never
      // takes a name that exists, so two savers cannot take the same one.
      if (link(file.c_str(), kept.c_str()) == 0) return os::REG_OK;
      if (errno == EEXIST) continue;
      int fd = open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return CodeOf(errno);
      }
      const bool ok = WriteAll(fd, text) && fsync(fd) == 0;
      const int failure = errno;
      close(fd);
      if (!ok) unlink(kept.c_str());
      return ok ? os::REG_OK : CodeOf(failure);
    }
    return os::REG_FILE_EXISTS;
  }

  long Replace(const std::string& path, const std::string& text) override {
    const std::string file = FollowLinks(path);
    struct stat st;
    const bool exists = lstat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return os::REG_NOT_A_FILE;  // a folder or device stays
    const std::string dir = DirectoryOf(file);
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return CodeOf(errno);
    RemoveStaleTemporaries(file);
    std::string temp = file + kTemporaryMark + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return CodeOf(errno);
    bool ok = fchmod(fd, exists ? (st.st_mode & 07777) : 0644) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) ok = false, failure = errno;
    if (ok && rename(temp.c_str(), file.c_str()) != 0) ok = false, failure = errno;
    if (!ok) {
      unlink(temp.c_str());
      return CodeOf(failure);
    }
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // the rename itself to disk
    if (d >= 0) {
      fsync(d);
      close(d);
    }
    return os::REG_OK;
  }

 private:
  int lock_ = -1;
};

}  // namespace

SettingsStorage& SettingsStorage::Disk() {
  static DiskStorage disk;
  return disk;
}

class SettingsFileKey : public os::RegistryKey {
 public:
  SettingsFileKey(SettingsFile* owner, std::string group) : owner_(owner), group_(std::move(group)) {}
  ~SettingsFileKey() override { Close(); }

  long Close() override {
    if (closed_) return os::REG_OK;
    closed_ = true;
    return owner_->EndUse();
  }

  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    std::string stored = StoredName(name ? name : "");
    if (stored.empty()) return os::REG_FILE_NOT_FOUND;
    gchar* text = g_key_file_get_string(owner_->file_, group_.c_str(), stored.c_str(), nullptr);
    if (!text) return os::REG_FILE_NOT_FOUND;
    uint32_t t = 0;
    std::vector<uint8_t> bytes;
    bool ok = DecodeValue(text, &t, &bytes);
    g_free(text);
    if (!ok) return os::REG_FILE_NOT_FOUND;
    return os::AnswerQuery(t, bytes.data(), static_cast<uint32_t>(bytes.size()), type, data, size);
  }

  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    if (size && !data) return os::REG_INVALID_PARAMETER;
    std::string n = name ? name : "";
    std::string stored = StoredName(n);
    if (stored.empty()) stored = EscapeName(n, true);
    std::string text = EncodeValue(type, data, size);
    g_key_file_set_string(owner_->file_, group_.c_str(), stored.c_str(), text.c_str());
    owner_->changed_ = true;
    return os::REG_OK;
  }

  long CreateSubKey(const char* name, std::unique_ptr<os::RegistryKey>* out) override {
    std::string sub = name ? name : "";
    while (!sub.empty() && sub.front() == '\\') sub.erase(sub.begin());
    if (sub.empty()) return os::REG_INVALID_PARAMETER;
    return owner_->Open(group_ + "\\" + EscapeName(sub, false), true, out);
  }

 private:
  // The spelling under which the file holds this value name, matched without
  // regard to case as the registry does; "" when there is none.
  std::string StoredName(const std::string& name) const {
    std::string found;
    gchar** keys = g_key_file_get_keys(owner_->file_, group_.c_str(), nullptr, nullptr);
    for (gchar** k = keys; k && *k; ++k) {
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
  bool closed_ = false;
};

SettingsFile::SettingsFile(std::string path, SettingsStorage& storage)
    : path_(std::move(path)), storage_(storage), file_(g_key_file_new()) {}

SettingsFile::~SettingsFile() { g_key_file_free(file_); }

std::string SettingsFile::DefaultPath() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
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
  BeginUse();
  std::string stored = FindGroup(group);
  if (stored.empty()) {
    // A key with subkeys exists though the file has no group of its own for it.
    bool parent = false;
    gchar** groups = g_key_file_get_groups(file_, nullptr);
    for (gchar** g = groups; g && *g && !parent; ++g)
      parent = std::strlen(*g) > group.size() && g_ascii_strncasecmp(*g, group.c_str(), group.size()) == 0 &&
               (*g)[group.size()] == '\\';
    g_strfreev(groups);
    if (!create && !parent) {
      EndUse();
      return os::REG_FILE_NOT_FOUND;
    }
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
  if (openKeys_++ == 0) {
    storage_.Lock(path_);
    Read();
  }
}

long SettingsFile::EndUse() {
  if (--openKeys_ != 0) return os::REG_OK;
  long result = os::REG_OK;
  if (changed_) result = Write();
  storage_.Unlock();
  return result;
}

namespace {
constexpr char kDefaultsKept[] = ": the settings are the defaults, and are not saved there";

const char* WhyNotSaved(long code) {
  switch (code) {
    case os::REG_ACCESS_DENIED: return "permission denied";
    case os::REG_DISK_FULL: return "the disk is full";
    case os::REG_NOT_A_FILE: return "something that is no folder is in the way";
    case os::REG_FILE_TOO_LARGE: return "the file would be too large";
    default: return "it could not be written";
  }
}
}  // namespace

void SettingsFile::Report(const std::string& what) {
  // Once per process: the log's path setting reads the same file first.
  static std::mutex lock;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!told.insert(path_ + "\n" + what).second) return;
  }
  std::fprintf(stderr, "marevia: %s %s\n", path_.c_str(), what.c_str());
}

namespace {

bool IsBlankOrComment(const std::string& line) {
  GKeyFile* probe = g_key_file_new();
  // A key line alone does not read (it has no group), a group line makes one.
  bool blank = LoadText(probe, line + "\n");
  if (blank) {
    gchar* start = g_key_file_get_start_group(probe);
    blank = start == nullptr;
    g_free(start);
  }
  g_key_file_free(probe);
  return blank;
}

bool Reads(const std::string& text) {
  GKeyFile* probe = g_key_file_new();
  const bool ok = LoadText(probe, text);
  g_key_file_free(probe);
  return ok;
}

// The lines of a damaged file that can be read, in order: a line that
// cannot is left out, and so are the values under a group line that
// cannot (they belong to no key the file could name).
std::string ReadableLines(const std::string& text) {
  std::string kept;
  bool inGroup = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    size_t first = line.find_first_not_of(" \t");
    bool keep;
    if (first != std::string::npos && line[first] == '[') {
      keep = inGroup = Reads(line + "\n");
    } else {
      keep = IsBlankOrComment(line) || (inGroup && Reads("[g]\n" + line + "\n"));
    }
    if (keep) kept += line + "\n";
  }
  return kept;
}

}  // namespace

void SettingsFile::Read() {
  g_key_file_free(file_);
  file_ = g_key_file_new();
  changed_ = false;
  damagedText_.clear();
  loadedText_.clear();
  refusal_ = os::REG_OK;

  std::string text;
  int error = 0;
  const long loaded = storage_.Load(path_, kMaxFileBytes + 1, &text, &error);
  if (loaded == os::REG_NOT_A_FILE) {
    Report(std::string("is not a regular file") + kDefaultsKept);
  } else if (loaded != os::REG_OK && loaded != os::REG_FILE_NOT_FOUND) {
    Report(std::string("cannot be read (") + std::strerror(error) + ")" + kDefaultsKept);
  }
  if (loaded != os::REG_OK) {
    // What is there was not read, so it is not replaced either.
    if (loaded != os::REG_FILE_NOT_FOUND) refusal_ = loaded;
    text.clear();
  }
  const std::string original = text;
  if (text.size() > kMaxFileBytes) text.resize(kMaxFileBytes);
  // Every line this program writes ends in a newline: a last line without
  // one was cut short, and its value may be cut short too.
  if (!text.empty() && text.back() != '\n') text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);

  if (!LoadText(file_, text)) {
    text = ReadableLines(text);
    g_key_file_free(file_);
    file_ = g_key_file_new();
    if (!LoadText(file_, text)) {
      // Lines that read alone and not together: the longest run from the
      // start that still reads.
      std::vector<size_t> ends;
      for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ends.push_back(at + 1);
      size_t good = 0, bad = ends.size();  // prefixes of `good` lines read; of `bad` lines do not
      while (bad - good > 1) {
        size_t mid = (good + bad) / 2;
        (Reads(text.substr(0, ends[mid - 1])) ? good : bad) = mid;
      }
      text.resize(good ? ends[good - 1] : 0);
      g_key_file_free(file_);
      file_ = g_key_file_new();
      LoadText(file_, text);
    }
  }
  if (text != original) damagedText_ = original;

  gsize n = 0;
  gchar* data = g_key_file_to_data(file_, &n, nullptr);
  loadedText_.assign(data, n);
  g_free(data);
}

long SettingsFile::Write() {
  changed_ = false;
  gchar* top = g_key_file_get_comment(file_, nullptr, nullptr, nullptr);
  if (!top || !*top) g_key_file_set_comment(file_, nullptr, nullptr, kTopComment, nullptr);
  g_free(top);
  gsize n = 0;
  gchar* data = g_key_file_to_data(file_, &n, nullptr);
  std::string text(data, n);
  g_free(data);
  if (text == loadedText_ && damagedText_.empty()) return lastWrite_ = os::REG_OK;

  if (refusal_ != os::REG_OK) return lastWrite_ = refusal_;
  // The reader stops at kMaxFileBytes: a longer file would read back cut.
  if (text.size() > kMaxFileBytes) return lastWrite_ = os::REG_FILE_TOO_LARGE;
  if (!damagedText_.empty()) {
    // The old file stays whole beside the new one, or is not replaced.
    lastWrite_ = storage_.KeepDamaged(path_, damagedText_);
    // The configuration dialog says so at OK; a saver run only here.
    if (lastWrite_ == os::REG_FILE_EXISTS)
      Report("is damaged and " + std::to_string(kDamagedCopies) +
             " damaged copies are kept beside it already: nothing is saved there until one of them is deleted");
    if (lastWrite_ != os::REG_OK) return lastWrite_;
    damagedText_.clear();
  }
  lastWrite_ = storage_.Replace(path_, text);
  if (lastWrite_ == os::REG_OK) {
    loadedText_ = text;
  } else {
    // The configuration dialog says so at OK; a saver run only here.
    Report(std::string("cannot be saved (") + WhyNotSaved(lastWrite_) + "): it keeps what it held");
  }
  return lastWrite_;
}

}  // namespace linuxos
