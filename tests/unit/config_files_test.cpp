// Where the preparer's files are looked for, and how the places are named
// on the error screen and in the tools' messages.
#include "platform/config_files.h"

#include <gtest/gtest.h>

#include "platform/scripted/memory_env.h"

namespace est {
namespace {

TEST(ConfigFiles, TheFoldersInOrderAndAsTheOperatorReadsThem) {
  const std::string sys = SystemConfigFolder();
  ASSERT_EQ(sys.back(), '/');
  struct Case {
    std::map<std::string, std::string> variables;
    std::vector<std::string> folders;
    std::string shown;
  } cases[] = {
      {{}, {"", sys}, "./ or " + sys},
      {{{"HOME", "/home/op"}},
       {"", "/home/op/.config/est1040/", sys},
       "./, ~/.config/est1040/ or " + sys},
      {{{"HOME", "/home/op/"}, {"XDG_CONFIG_HOME", "/home/op/cfg"}},
       {"", "/home/op/cfg/est1040/", sys},
       "./, ~/cfg/est1040/ or " + sys},
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/srv/cfg/"}},
       {"", "/srv/cfg/est1040/", sys},
       "./, /srv/cfg/est1040/ or " + sys},
      // Empty or relative: not a folder of the XDG rule.
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", ""}},
       {"", "/home/op/.config/est1040/", sys},
       "./, ~/.config/est1040/ or " + sys},
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "cfg"}},
       {"", "/home/op/.config/est1040/", sys},
       "./, ~/.config/est1040/ or " + sys},
      {{{"HOME", "/"}}, {"", "/.config/est1040/", sys}, "./, /.config/est1040/ or " + sys},
      {{{"HOME", "relative"}}, {"", sys}, "./ or " + sys},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.variables = c.variables;
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(ConfigFolders(env), c.folders);
    EXPECT_EQ(ShownConfigFolders(env), c.shown);
  }
}

}  // namespace
}  // namespace est
