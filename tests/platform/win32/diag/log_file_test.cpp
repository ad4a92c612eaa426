// The Windows log: its fixed path, and sharing that lets other processes
// (and other instances) open the file while the program holds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "diag/html_log.h"
#include "diag/log_file.h"
#include "platform/win32/log_file_win32.h"

namespace {

TEST(Win32Log, FixedPathInTheRootOfC) { EXPECT_EQ(win::DefaultLogPath(), "C:\\marevia_log.html"); }

TEST(Win32Log, OthersMayReadAndWriteWhileItIsOpen) {
  std::string path = (std::filesystem::temp_directory_path() / "marevia-shared-log.html").string();
  {
    diag::Singleton_FileHTML first(path.c_str());
    ASSERT_TRUE(first.good());
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    diag::Singleton_FileHTML second(path.c_str());
    EXPECT_TRUE(second.good());
  }
  std::remove(path.c_str());
}

}  // namespace
