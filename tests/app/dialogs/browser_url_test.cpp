// Which addresses reach a browser, and how the registered browser command
// takes the address.
#include <gtest/gtest.h>

#include "app/config_dialog.h"
#include "fake_dialog.h"

namespace {

// Feeds tables of addresses and registered commands to the three steps of opening a web page: the
// check of the address, the building of the command line, and the launch itself. The first two
// tests need no fakes, since they only compare results of string calls. The third keeps one fake
// registry and one fake host through all its steps, so their order matters: each SetString
// replaces the command before it, and the host's process list gathers launches across the steps.
TEST(BrowserUrl, OnlyPlainHttpAndHttpsAddresses) {
  struct Case { std::string url; bool safe; };
  const Case cases[] = {
      {"http://www.example.com/", true},
      {"https://example.com/a/b?c=d&e=%20#f", true},
      {"HTTP://EXAMPLE.COM", true},
      {"http://x", true},
      {"", false},
      {"http://", false},
      {"https://", false},
      {"http:///etc/passwd", false},
      {"www.example.com", false},
      {"ftp://example.com/", false},
      {"file:///C:/Windows/system32/calc.exe", false},
      {"javascript:alert(1)", false},
      {" http://example.com", false},
      {"http://example.com/a b", false},
      {"http://example.com/\"", false},
      {"http://example.com/\" --new-window \"x", false},
      {"http://example.com/'", false},
      {"http://example.com/\t", false},
      {"http://example.com/\n", false},
      {"http://example.com/\x7f", false},
      {"http://example.com/\xe8", false},
      {"http://example.com/" + std::string(236, 'a'), true},   // 255 characters
      {"http://example.com/" + std::string(237, 'a'), false},  // more than "URL1" holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(app::IsSafeBrowserUrl(c.url.c_str()), c.safe);
  }
  // A null address is refused just like the empty one in the table, so callers need no check of
  // their own.
  EXPECT_FALSE(app::IsSafeBrowserUrl(nullptr));
}

TEST(BrowserUrl, CommandTakesTheAddress) {
  struct Case { std::string command; bool fits; std::string result; };
  // Twelve characters long, which the length rows rely on: 246 + 1 space + 12 = 259 still fits,
  // while 247 makes 260 and is refused.
  const std::string url = "http://x.it/";
  const Case cases[] = {
      {"\"C:\\B\\b.exe\" \"%1\"", true, "\"C:\\B\\b.exe\" \"http://x.it/\""},
      {"\"C:\\B\\b.exe\" -osint -url \"%1\" \"%1\"", true,
       "\"C:\\B\\b.exe\" -osint -url \"http://x.it/\" \"%1\""},
      {"C:\\b.exe %1", true, "C:\\b.exe %1 http://x.it/"},  // an unquoted %1 stays
      {"C:\\b.exe", true, "C:\\b.exe http://x.it/"},
      {"", true, " http://x.it/"},
      {std::string(246, 'c'), true, std::string(246, 'c') + " " + url},  // 259 characters
      {std::string(247, 'c'), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string out;
    EXPECT_EQ(app::BuildBrowserCommand(c.command.c_str(), url.c_str(), &out), c.fits);
    // The output string is compared only after success; what a refused call leaves in it is not
    // fixed here.
    if (c.fits) {
      EXPECT_EQ(out, c.result);
    }
  }
}

TEST(BrowserUrl, RegisteredCommandIsReadAndStarted) {
  dialogs_test::FakeDialogHost host;
  dialogs_test::FakeRegistry registry;
  EXPECT_FALSE(app::OpenUrlInBrowser("http://x.it", registry, host));  // no browser registered
  // 259 characters fit by themselves, but a space and the 11 characters of the address would make
  // 271.
  registry.SetString(os::RegRoot::ClassesRoot, "http\\shell\\open\\command", "", std::string(259, 'c'));
  EXPECT_FALSE(app::OpenUrlInBrowser("http://x.it", registry, host));  // no room for the address
  registry.SetString(os::RegRoot::ClassesRoot, "http\\shell\\open\\command", "", std::string(300, 'c'));
  EXPECT_FALSE(app::OpenUrlInBrowser("http://x.it", registry, host));  // does not fit the buffer
  registry.SetString(os::RegRoot::ClassesRoot, "http\\shell\\open\\command", "", "b.exe \"%1\"");
  // The command is usable now, so this refusal comes from the quote in the address.
  EXPECT_FALSE(app::OpenUrlInBrowser("http://x.it/\"&calc", registry, host));
  EXPECT_TRUE(host.processes.empty());
  EXPECT_TRUE(app::OpenUrlInBrowser("http://x.it", registry, host));
  EXPECT_EQ(host.processes, (std::vector<std::string>{"b.exe \"http://x.it\""}));
  host.processStarts = false;
  EXPECT_FALSE(app::OpenUrlInBrowser("http://x.it", registry, host));
  // When the process does not start, the call only reports false; trying the shell's "open" is
  // left to the dialog's button.
  EXPECT_TRUE(host.shellOpens.empty());
}

}  // namespace
