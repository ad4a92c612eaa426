/*
 * Lists the stores the registry tests run against on Linux: the fake, and a settings file in a
 * temporary folder of its own.
 */
#include "tests/settings/registry_backends.h"

#include "platform/linux/settings/settings_file.h"
#include "tests/platform/linux/settings/temp_dir.h"

namespace settings_test {

namespace {

class FileStore : public StoreUnderTest {
 public:
  FileStore() : file_(dir_ / "marevia/settings.ini") {}
  os::Registry& Registry() override { return file_; }
  std::string Base() const override { return "Software\\Quillon Software\\Screensavers\\Marevia"; }

 private:
  // Declared before file_, whose path is built from it, and so destroyed after it.
  TempDir dir_;
  linuxos::SettingsFile file_;
};

std::unique_ptr<StoreUnderTest> MakeFileStore() { return std::make_unique<FileStore>(); }

}  // namespace

std::vector<Backend> RegistryBackends() { return {{"Fake", MakeFakeStore}, {"SettingsFile", MakeFileStore}}; }

}  // namespace settings_test
