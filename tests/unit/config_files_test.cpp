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

// A settings file another user placed in a shared folder is passed over,
// with one line naming it, and the next folder decides: a colleague sets
// neither the support number nor the closing lines of the printouts.
TEST(ConfigFiles, AFileAnotherUserPlantedIsPassedOverAndNamed) {
  MemoryEnv env;
  env.variables["HOME"] = "/home/ann";
  env.files()["est1040.conf"] = "support=1-900-555-0199\n";
  env.files()["custom.msg"] = "his\nlines\nhere\n";
  env.plantedBy["est1040.conf"] = "bob";
  env.plantedBy["custom.msg"] = "bob";
  env.files()["/home/ann/.config/est1040/est1040.conf"] = "support=1-800-555-0100\n";
  env.files()["/home/ann/.config/est1040/custom.msg"] = "mine\n";
  EXPECT_EQ(ReadSetting(env, "EST1040_SUPPORT", "support", "x"), "1-800-555-0100");
  std::string path;
  std::string line;
  OpenConfigFile(env, "custom.msg", &path)->ReadLine(line);
  EXPECT_EQ(path, "/home/ann/.config/est1040/custom.msg");
  EXPECT_EQ(line, "mine");
  EXPECT_EQ(env.errors(),
            "est1040: est1040.conf is ignored: it belongs to bob, in a folder others may write "
            "(settings are taken only from your own files or root's)\n"
            "est1040: custom.msg is ignored: it belongs to bob, in a folder others may write "
            "(settings are taken only from your own files or root's)\n");
  // The user's own file there is used.
  env.plantedBy.clear();
  EXPECT_EQ(ReadSetting(env, "EST1040_SUPPORT", "support", "x"), "1-900-555-0199");
}

}  // namespace
}  // namespace est
