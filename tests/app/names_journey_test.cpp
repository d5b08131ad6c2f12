// F10, F8 and F7 through the whole program on the scripted backend: the
// client typed on the form reaches the names file, the export and the page.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_harness.h"

namespace est::apptest {
namespace {

TEST(NamesJourney, SaveThenExportPlainFromTheMenu) {
  AppRun r;
  r.Type("SMITH, JOHN");
  r.Keys({kEnter, Fn(10)});
  TextScreen::Page beforeMenu{};
  bool atMenu = false;
  r.onWait = [&] {
    // The wait just after F10 is the editor's; keep the form as it stands.
    if (!atMenu && r.screen().page() == 0) beforeMenu = r.screen().pageCells(0);
    if (r.screen().page() == 1) atMenu = true;
  };
  r.Keys({Fn(8), Key::Char('1')});
  r.Type("clients");
  r.Keys({kEnter});
  EXPECT_TRUE(r.Run());
  EXPECT_TRUE(atMenu);

  const std::string name = r.rec().rememberedText[field::ClientName];
  ASSERT_EQ(name.substr(0, 11), "SMITH, JOHN");
  const std::string saved = r.mem.files()["taxnames.dat"];
  EXPECT_EQ(saved.substr(0, name.size() + 2), "\"" + name + "\"");
  EXPECT_EQ(saved.substr(saved.size() - 14), "\"02-14-1994\"\r\n");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1);

  const std::string exported = r.mem.files()["clients.dat"];
  EXPECT_EQ(exported.substr(0, name.size()), name);
  EXPECT_EQ(exported.substr(exported.size() - 12), "02-14-1994\r\n");
  // Back on the form: page 0 shown, as it was before the menu.
  EXPECT_EQ(r.now().page, 0);
  EXPECT_EQ(r.screen().pageCells(0), beforeMenu);
}

TEST(NamesJourney, PrintedEstimateOfTheClientOnTheForm) {
  AppRun r;
  r.mem.files()["custom.msg"] = "Prepared by A. Preparer\r\nline two\r\nline three\r\n";
  r.Type("SMITH, JOHN");
  r.Keys({kEnter, Fn(7)});
  EXPECT_TRUE(r.Run());
  const std::string& printed = r.mem.printed();
  EXPECT_EQ(r.mem.printerJobs(), 1);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 59);
  EXPECT_EQ(printed.substr(0, 47), "          Tenmarck's  1993 Federal 1040 ORROWEN");
  EXPECT_NE(printed.find("\r\n    SMITH, JOHN "), std::string::npos);
  EXPECT_NE(printed.find("\r\nPrepared by A. Preparer\r\nline two\r\nline three\r\n\r\n\r\n\f\r\n"),
            std::string::npos);
  EXPECT_EQ(r.now().page, 0);
}

}  // namespace
}  // namespace est::apptest
