// The Linux browser start: xdg-open gets the address as its one argument,
// with nothing in it read by a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/gtk/gtk_dialog.h"

namespace {

std::string ReadWhenThere(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("end\n") != std::string::npos) return text.str();
    usleep(20000);
  }
  return "";
}

TEST(XdgOpen, TheAddressIsOneArgumentAndNoShellReadsIt) {
  char dirTemplate[] = "/tmp/marevia-xdg-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string opener = dir + "/xdg-open";
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo end; } > '" << dir
           << "/args'\n";
  }
  chmod(opener.c_str(), 0755);
  linuxos::GtkDialogHost host(opener);
  EXPECT_FALSE(host.CreateProcessFromCommandLine("xdg-open http://x.it"));
  // Characters a shell would act on pass through as they are.
  const std::string url = "http://x.it/a;touch$IFS" + dir + "/pwned&b=`id`|$(id)";
  host.ShellOpenUrl(url.c_str());
  EXPECT_EQ(ReadWhenThere(dir + "/args"), "1\n[" + url + "]\nend\n");
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
