// The per-monitor screen settings under the application key: the two-screen
// order switch and one "Screen %d" subkey per monitor that has an adapter.
// Mode and hardware choices apply only to the card they were saved for.
#include <cstdio>
#include <cstring>
#include <memory>

#include "shell/d3d_screensaver.h"
#include "shell/screen_values.h"

namespace shell {
namespace {

// A REG_DWORD of four bytes, or nothing (the field keeps its value).
bool ReadDword(os::RegistryKey& key, const char* name, uint32_t* out) {
  uint32_t value = 0, size = sizeof value, type = 0;
  // size goes in as the room in value and comes back as the length stored, hence the second test
  // of it below.
  if (key.QueryValue(name, &type, reinterpret_cast<uint8_t*>(&value), &size) != os::REG_OK)
    return false;
  if (type != os::RegType::DWORD || size != sizeof value) return false;
  *out = value;
  return true;
}

// The outcome goes to NoteRefusal with the caller's running result, so a refused value does not
// stop the ones after it.
void WriteDword(os::RegistryKey& key, const char* name, uint32_t value, long* first) {
  os::NoteRefusal(first, key.SetValue(name, os::RegType::DWORD, reinterpret_cast<const uint8_t*>(&value), sizeof value));
}

}  // namespace

// Walks monitors_ and adapters_, so both must be filled before the call. A value that is absent or
// of the wrong type leaves its field as it was.
void CD3DScreensaver::LoadScreenSettings(os::RegistryKey& appKey) {
  uint32_t v = 0;
  if (ReadDword(appKey, screen_values::kAllScreensSame, &v)) allScreensSame_ = int32_t(v);
  if (!registry_) return;
  for (uint32_t m = 0; m < monitors_.count; ++m) {
    // A monitor without an adapter is skipped but keeps its number: with adapters on monitors 0
    // and 2 only, the subkeys are Screen 1 and Screen 3.
    AdapterRecord* record = adapters_.Get(monitors_[m].adapterIndex);
    if (!record) continue;
    AdapterRecord& a = *record;
    char path[2100];
    screen_values::MonitorKeyPath(path, sizeof path, registryPath_, unsigned(m + 1));
    std::unique_ptr<os::RegistryKey> key;
    if (registry_->CreateKey(os::RegRoot::CurrentUser, path, &key) != os::REG_OK || !key) continue;

    uint8_t guid[16] = {};
    uint32_t size = sizeof guid, type = 0;
    // The buffer must be all zero after a failed query, because the test below takes that to mean
    // no card was recorded.
    if (key->QueryValue(screen_values::kAdapterId, &type, guid, &size) != os::REG_OK)
      std::memset(guid, 0, sizeof guid);
    if (ReadDword(*key, screen_values::kLeaveBlack, &v)) a.leaveBlack = v != 0;

    static const uint8_t kZero[16] = {};
    // An all-zero id passes, so values stored without a card id apply to whichever card is
    // present.
    if (std::memcmp(guid, a.identifier.DeviceIdentifier, 16) != 0 &&
        std::memcmp(guid, kZero, 16) != 0)
      continue;  // saved for another card: only the leave-black choice carries over
    if (ReadDword(*key, screen_values::kDisableHardware, &v)) a.disableHardware = v != 0;
    if (ReadDword(*key, screen_values::kWidth, &v)) a.preferredWidth = v;
    if (ReadDword(*key, screen_values::kHeight, &v)) a.preferredHeight = v;
    if (ReadDword(*key, screen_values::kFormat, &v)) a.preferredFormat = gfx::Format(v);
  }
}

// Carries on past refusals and returns the running result, so one monitor whose subkey cannot be
// opened does not cost the others their settings.
long CD3DScreensaver::SaveScreenSettings(os::RegistryKey& appKey) {
  long result = os::REG_OK;
  WriteDword(appKey, screen_values::kAllScreensSame, uint32_t(allScreensSame_), &result);
  if (!registry_) return result;
  for (uint32_t m = 0; m < monitors_.count; ++m) {
    const AdapterRecord* record = adapters_.Get(monitors_[m].adapterIndex);
    if (!record) continue;
    const AdapterRecord& a = *record;
    char path[2100];
    screen_values::MonitorKeyPath(path, sizeof path, registryPath_, unsigned(m + 1));
    std::unique_ptr<os::RegistryKey> key;
    const long opened = registry_->CreateKey(os::RegRoot::CurrentUser, path, &key);
    if (opened != os::REG_OK || !key) {
      // A success code without a key would otherwise pass as a saved monitor.
      os::NoteRefusal(&result, opened != os::REG_OK ? opened : os::REG_CANT_WRITE);
      continue;
    }
    WriteDword(*key, screen_values::kLeaveBlack, a.leaveBlack ? 1 : 0, &result);
    WriteDword(*key, screen_values::kDisableHardware, a.disableHardware ? 1 : 0, &result);
    WriteDword(*key, screen_values::kWidth, a.preferredWidth, &result);
    WriteDword(*key, screen_values::kHeight, a.preferredHeight, &result);
    WriteDword(*key, screen_values::kFormat, uint32_t(a.preferredFormat), &result);
    // Ties the values above to this card, for the comparison in LoadScreenSettings.
    os::NoteRefusal(&result, key->SetValue(screen_values::kAdapterId, os::RegType::BINARY, a.identifier.DeviceIdentifier, 16));
    os::NoteRefusal(&result, key->Close());
  }
  return result;
}

}  // namespace shell
