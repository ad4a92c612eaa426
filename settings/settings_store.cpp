#include "settings/settings_store.h"

#include <cstring>
#include <iterator>

namespace settings {

namespace {

// The sound values are read in this order (and saved in the table's).
constexpr Setting kSoundLoadOrder[] = {Setting::SoundBalance, Setting::DorodurSound, Setting::Mute};
static_assert(std::size(kSoundLoadOrder) == kSettingCount - kSettingRowCount);

void CopyBounded(char* dst, size_t capacity, const char* src) {
  size_t n = src ? strnlen(src, capacity - 1) : 0;
  std::memcpy(dst, src ? src : "", n);
  std::memset(dst + n, 0, capacity - n);
}

SettingEntry& Row(SettingsTable& table, int index, SettingKind kind, int32_t control,
                  const char* valueName) {
  SettingEntry& row = table.rows[index];
  row.kind = static_cast<int32_t>(kind);
  row.control = control;
  CopyBounded(row.valueName, sizeof row.valueName, valueName);
  return row;
}

// RegQueryValueExA into a copy of the field, taken only when the stored type
// is the one the setting stores: a text in a number's place (a REG_SZ "7"
// read as the number 0x37) is no value of it, and the field keeps its value.
long QueryOfType(os::RegistryKey& key, const char* name, uint32_t wantType, uint8_t* data,
                 uint32_t* size) {
  uint32_t type = os::RegType::NONE;
  const long status = key.QueryValue(name, &type, data, size);
  if (status == os::REG_OK && type != wantType) return os::REG_FILE_NOT_FOUND;
  return status;
}

// The registry's own rule: the value lands in the field when it fits, a
// smaller value overwrites only its own bytes, a larger one or an absent one
// leaves the field alone.
bool ReadNumber(os::RegistryKey& key, const char* name, int32_t* field) {
  int32_t value = *field;
  uint32_t size = sizeof value;
  if (QueryOfType(key, name, os::RegType::DWORD, reinterpret_cast<uint8_t*>(&value), &size) !=
      os::REG_OK)
    return false;
  *field = value;
  return true;
}

// A text of at most 255 characters: what comes back is terminated where the
// value ends; a value that fills all 256 bytes without a terminator does not
// fit and leaves the text as it was.
void ReadText(os::RegistryKey& key, const char* name, char (&field)[256]) {
  char buffer[256];
  std::memcpy(buffer, field, sizeof buffer);
  uint32_t size = sizeof buffer;
  if (QueryOfType(key, name, os::RegType::SZ, reinterpret_cast<uint8_t*>(buffer), &size) !=
      os::REG_OK)
    return;
  if (size > sizeof buffer) return;
  if (size < sizeof buffer) {
    buffer[size] = '\0';
  } else if (std::memchr(buffer, '\0', sizeof buffer) == nullptr) {
    return;
  }
  std::memcpy(field, buffer, sizeof buffer);
}

void LoadRow(os::RegistryKey& key, SettingEntry& row) {
  switch (static_cast<SettingKind>(row.kind)) {
    case SettingKind::Checkbox: {
      int32_t value = row.number;
      if (ReadNumber(key, row.valueName, &value)) row.number = value != 0 ? 1 : 0;
      break;
    }
    case SettingKind::Text:
    case SettingKind::ReadOnlyText:
    case SettingKind::StoredText:
      ReadText(key, row.valueName, row.text);
      break;
    case SettingKind::Trackbar:
      ReadNumber(key, row.valueName, &row.number);
      break;
  }
}

long WriteNumber(os::RegistryKey& key, const char* name, int32_t number) {
  uint32_t value = static_cast<uint32_t>(number);
  return key.SetValue(name, os::RegType::DWORD, reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

long SaveRow(os::RegistryKey& key, const SettingEntry& row) {
  switch (static_cast<SettingKind>(row.kind)) {
    case SettingKind::Checkbox:
      return WriteNumber(key, row.valueName, row.number != 0 ? 1 : 0);
    case SettingKind::Text:
    case SettingKind::StoredText: {
      char text[256];
      CopyBounded(text, sizeof text, row.text);
      return key.SetValue(row.valueName, os::RegType::SZ, reinterpret_cast<const uint8_t*>(text),
                          static_cast<uint32_t>(std::strlen(text) + 1));
    }
    case SettingKind::ReadOnlyText:
      break;
    case SettingKind::Trackbar:
      return WriteNumber(key, row.valueName, row.number);
  }
  return os::REG_OK;
}

// A stored DWORD is unsigned: a "negative" level is out of range too.
void CheckLoaded(const SettingSpec& spec, int32_t* value) {
  const uint32_t v = static_cast<uint32_t>(*value);
  if (spec.fallback != 0 && (v == 0 || v > uint32_t(spec.high))) *value = spec.fallback;
}

}  // namespace

void InitNumberSetting(SettingsTable& table, int index, int32_t number, int32_t control,
                       const char* valueName, SettingKind kind) {
  SettingEntry& row = Row(table, index, kind, control, valueName);
  row.number = number;
  std::memset(row.text, 0, sizeof row.text);
}

void InitTextSetting(SettingsTable& table, int index, const char* text, int32_t control,
                     const char* valueName, SettingKind kind) {
  SettingEntry& row = Row(table, index, kind, control, valueName);
  row.number = 0;
  CopyBounded(row.text, sizeof row.text, text);
}

SettingsTable DefaultSettingsTable() {
  SettingsTable table{};
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingSpec& spec = kSettings[i];
    if (spec.kind == SettingKind::Checkbox || spec.kind == SettingKind::Trackbar)
      InitNumberSetting(table, int(i), spec.defaultNumber, spec.control, spec.valueName, spec.kind);
    else
      InitTextSetting(table, int(i), spec.defaultText, spec.control, spec.valueName, spec.kind);
  }
  return table;
}

void LoadSettings(os::Registry& registry, const char* registryPath, SettingsTable& table,
                  SoundSettings& sound, ScreenSettingsIO* screens) {
  std::unique_ptr<os::RegistryKey> key;
  if (registry.CreateKey(os::RegRoot::CurrentUser, registryPath, &key) == os::REG_OK && key) {
    for (SettingEntry& row : table.rows) LoadRow(*key, row);
    for (Setting s : kSoundLoadOrder) ReadNumber(*key, ValueNameOf(s), sound.Field(s));
  }
  // Checked even without a key: the volume's default (0) only becomes full
  // volume here, and level -1 is no volume the player can set.
  for (size_t i = kSettingRowCount; i < kSettingCount; ++i)
    CheckLoaded(kSettings[i], sound.Field(Setting(i)));

  if (key && screens) screens->LoadScreenSettings(*key);
}

long SaveSettings(os::Registry& registry, const char* registryPath, const SettingsTable& table,
                  const SoundSettings& sound, ScreenSettingsIO* screens) {
  std::unique_ptr<os::RegistryKey> key;
  const long opened = registry.CreateKey(os::RegRoot::CurrentUser, registryPath, &key);
  if (opened != os::REG_OK || !key) return opened != os::REG_OK ? opened : os::REG_CANT_WRITE;

  long result = os::REG_OK;
  for (const SettingEntry& row : table.rows) os::NoteRefusal(&result, SaveRow(*key, row));

  for (size_t i = kSettingRowCount; i < kSettingCount; ++i)
    os::NoteRefusal(&result, WriteNumber(*key, kSettings[i].valueName, *sound.Field(Setting(i))));

  if (screens) os::NoteRefusal(&result, screens->SaveScreenSettings(*key));
  os::NoteRefusal(&result, key->Close());
  return result;
}

}  // namespace settings
