// One contract for every registry-style store: the fake the other tests
// trust behaves like the build's real store, and both like RegQueryValueExA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/fake_registry.h"
#include "tests/settings/registry_backends.h"

namespace settings_test {

namespace {

// The registry is a member, so each FakeStore begins empty and its contents go with it.
class FakeStore : public StoreUnderTest {
 public:
  os::Registry& Registry() override { return registry_; }
  std::string Base() const override { return "Software\\Quillon Software\\Screensavers\\Marevia"; }

 private:
  fakes::FakeRegistry registry_;
};

class RegistryContract : public ::testing::TestWithParam<Backend> {
 protected:
  // GoogleTest builds a new fixture for each test, so every test gets its own store from the back
  // end's factory.
  void SetUp() override { store_ = GetParam().make(); }
  os::Registry& R() { return store_->Registry(); }
  std::string Base() { return store_->Base(); }
  // Also reopens a key that already exists, which the tests use to read back what they wrote. The
  // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value;
  // on failure the key may be null.
  std::unique_ptr<os::RegistryKey> Create(const std::string& path) {
    std::unique_ptr<os::RegistryKey> key;
    EXPECT_EQ(R().CreateKey(os::RegRoot::CurrentUser, path.c_str(), &key), os::REG_OK) << path;
    return key;
  }
  // Outlives the keys, which are locals of the test bodies and so are destroyed before the
  // fixture.
  std::unique_ptr<StoreUnderTest> store_;
};

TEST_P(RegistryContract, KeysExistOnceCreated) {
  std::unique_ptr<os::RegistryKey> key;
  EXPECT_EQ(R().OpenKey(os::RegRoot::CurrentUser, (Base() + "\\Missing").c_str(), &key), os::REG_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Dropping the key at once means the open below has to find it through the store, here by a name
  // in another case.
  Create(Base() + "\\Made").reset();
  EXPECT_EQ(R().OpenKey(os::RegRoot::CurrentUser, (Base() + "\\made").c_str(), &key), os::REG_OK);
  ASSERT_NE(key, nullptr);
  uint32_t size = 4;
  uint8_t buf[4];
  EXPECT_EQ(key->QueryValue("Nothing", nullptr, buf, &size), os::REG_FILE_NOT_FOUND);
}

// Close is RegCloseKey: REG_OK once what was set got to the store (a store
// that writes at its last close writes there), nothing more to do after it.
TEST_P(RegistryContract, CloseSaysTheValuesGotThere) {
  std::unique_ptr<os::RegistryKey> key = Create(Base()), sub;
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->CreateSubKey("Screen 1", &sub), os::REG_OK);
  const uint8_t seven[] = {7, 0, 0, 0};
  EXPECT_EQ(sub->SetValue("Width", os::RegType::DWORD, seven, 4), os::REG_OK);
  EXPECT_EQ(key->SetValue("Mute", os::RegType::DWORD, seven, 4), os::REG_OK);
  // The subkey closes while its parent is still open, so both closes must report success whichever
  // of them does the writing.
  EXPECT_EQ(sub->Close(), os::REG_OK);
  EXPECT_EQ(key->Close(), os::REG_OK);
  EXPECT_EQ(key->Close(), os::REG_OK);  // again: nothing to close
  key.reset();
  sub.reset();
  std::unique_ptr<os::RegistryKey> again;
  ASSERT_EQ(R().OpenKey(os::RegRoot::CurrentUser, (Base() + "\\Screen 1").c_str(), &again), os::REG_OK);
  uint32_t value = 0, size = 4;
  EXPECT_EQ(again->QueryValue("Width", nullptr, reinterpret_cast<uint8_t*>(&value), &size), os::REG_OK);
  EXPECT_EQ(value, 7u);
}

TEST_P(RegistryContract, ValuesOfAnyTypeAndSizeComeBackAsSet) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
  };
  // The type is a label that puts no limit on the size: a DWORD of 2 or 8 bytes and the unnamed
  // type 11 must come back byte for byte. The names with spaces, an equals sign and brackets, and
  // the empty name, are ones a store kept as text has to escape or treat specially.
  const Case cases[] = {
      {"Dorodur Speed", os::RegType::DWORD, {5, 0, 0, 0}},
      {"URL1", os::RegType::SZ, {'h', 't', 't', 'p', ':', '/', '/', 'x', 0}},
      {"Adapter ID", os::RegType::BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF}},
      {"Empty", os::RegType::BINARY, {}},
      {"Short dword", os::RegType::DWORD, {7, 1}},
      {"Long dword", os::RegType::DWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"Other type", 11, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"Spaces and = [x] %", os::RegType::DWORD, {9, 0, 0, 0}},
      {"", os::RegType::SZ, {'d', 'e', 'f', 0}},
      {"Latin text", os::RegType::SZ, {'c', 'a', 'f', 0xE8, ' ', 'n', 'e', 'r', 'o', 0}},  // 8-bit ANSI
  };
  {
    // The block closes the key before anything is read, so the values must survive a close and a
    // reopen.
    auto key = Create(Base());
    for (const Case& c : cases)
      EXPECT_EQ(key->SetValue(c.name, c.type, c.bytes.data(), uint32_t(c.bytes.size())), os::REG_OK) << c.name;
  }
  auto key = Create(Base());
  for (const Case& c : cases) {
    uint8_t buf[64];
    // The filler makes bytes the query did not write show up in the comparison. The returned size
    // cuts the buffer, so "Empty" must bring it from 64 down to 0.
    std::memset(buf, 0xEE, sizeof buf);
    uint32_t type = 0, size = sizeof buf;
    ASSERT_EQ(key->QueryValue(c.name, &type, buf, &size), os::REG_OK) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), c.bytes) << c.name;
  }
}

TEST_P(RegistryContract, QueryAnswersLikeTheRegistry) {
  auto key = Create(Base());
  const uint8_t text[] = "twelve chars";  // 13 bytes with the terminator
  ASSERT_EQ(key->SetValue("Text", os::RegType::SZ, text, sizeof text), os::REG_OK);

  uint8_t buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  uint32_t type = 0, size = sizeof buf;
  // 8 bytes cannot hold 13: the call fails but still reports the type and the needed size, so a
  // caller can retry with a larger buffer.
  EXPECT_EQ(key->QueryValue("Text", &type, buf, &size), os::REG_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(type, os::RegType::SZ);
  EXPECT_EQ(buf[0], 0xEE);  // nothing copied

  // With no buffer, a size of 0 is a question rather than a buffer too small, so the answer is
  // REG_OK and 13.
  size = 0;
  EXPECT_EQ(key->QueryValue("Text", nullptr, nullptr, &size), os::REG_OK);
  EXPECT_EQ(size, sizeof text);
  type = 0;
  EXPECT_EQ(key->QueryValue("TEXT", &type, nullptr, nullptr), os::REG_OK);  // names ignore case
  EXPECT_EQ(type, os::RegType::SZ);

  // A value set again takes the new type and size.
  const uint8_t four[] = {4, 0, 0, 0};
  // Set under another case on purpose: a store that kept "text" and "Text" apart would still
  // answer with the old 13-byte string below.
  ASSERT_EQ(key->SetValue("text", os::RegType::DWORD, four, 4), os::REG_OK);
  int32_t n = 0;
  size = 4;
  EXPECT_EQ(key->QueryValue("Text", &type, reinterpret_cast<uint8_t*>(&n), &size), os::REG_OK);
  EXPECT_EQ(type, os::RegType::DWORD);
  EXPECT_EQ(n, 4);
}

TEST_P(RegistryContract, SubkeysAreKeysOfTheirOwn) {
  {
    auto app = Create(Base());
    std::unique_ptr<os::RegistryKey> screen;
    ASSERT_EQ(app->CreateSubKey("Screen 1", &screen), os::REG_OK);
    const uint8_t zero[] = {0, 0, 0, 0};
    EXPECT_EQ(screen->SetValue("Leave Black", os::RegType::DWORD, zero, 4), os::REG_OK);
  }
  std::unique_ptr<os::RegistryKey> screen;
  // A subkey made through its parent must also be reachable by its full path from the root, in any
  // case.
  ASSERT_EQ(R().OpenKey(os::RegRoot::CurrentUser, (Base() + "\\SCREEN 1").c_str(), &screen), os::REG_OK);
  uint32_t size = 0;
  EXPECT_EQ(screen->QueryValue("leave black", nullptr, nullptr, &size), os::REG_OK);
  EXPECT_EQ(size, 4u);
  auto app = Create(Base());
  // The value set on the subkey must not show in its parent, even though both share one store.
  EXPECT_EQ(app->QueryValue("Leave Black", nullptr, nullptr, &size), os::REG_FILE_NOT_FOUND);
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique,
// so the names in the back-end list must keep to that.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) { return info.param.name; }

// Runs every test above once per listed back end, as in
// Stores/RegistryContract.SubkeysAreKeysOfTheirOwn/Fake.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryContract, ::testing::ValuesIn(RegistryBackends()), BackendName);

}  // namespace

// Stands outside the unnamed namespace so that the back-end lists in other source files can link
// to it, while FakeStore itself stays local.
std::unique_ptr<StoreUnderTest> MakeFakeStore() { return std::make_unique<FakeStore>(); }

}  // namespace settings_test
