#include "names/estimate_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "estimate/estimate.h"
#include "names/names.h"
#include "platform/scripted/scripted_system.h"

namespace est {
namespace {

const char* const kCustom =
    "Prepared by A. Preparer, Enrolled Agent\r\n"
    "\r\n"
    "  Call (555) 010-0199, \"anytime\"  \r\n"
    "This fourth line is never printed\r\n";

// The fixture's printed lines: '#' lines are comments, each line closed by '|'.
std::vector<std::string> FixtureLines(const std::string& name) {
  std::ifstream in(std::string(EST_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_EQ(line.back(), '|') << line;
    line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The printed bytes as lines (CR LF removed); a last piece without its line
// end is kept as a line that ends in "<no line end>".
std::vector<std::string> PrintedLines(const std::string& printed) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < printed.size()) {
    size_t end = printed.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(printed.substr(pos) + "<no line end>");
      break;
    }
    lines.push_back(printed.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

ClientRecord FreshClient() {
  ClientRecord rec;
  InitialiseRecord(rec);
  ComputeEstimate(rec);
  rec.results.StandardDeduction = 3700;  // single, 1993
  return rec;
}

std::vector<std::string> Print(const ClientRecord& rec, const std::string& custom = kCustom) {
  ScriptedSystem p;
  p.mem.files()["custom.msg"] = custom;
  const TextScreen before = p.con.Screen();
  PrintEstimateReport(p.env, rec, nullptr);
  EXPECT_EQ(p.con.Screen().version(), before.version()) << "the screen was written to";
  EXPECT_EQ(p.mem.printerJobs(), 1);
  return PrintedLines(p.mem.printed());
}

TEST(PrintEstimateReport, FreshClientPrintsThePageExactly) {
  const std::vector<std::string> expected = FixtureLines("names_estimate_fresh.txt");
  ASSERT_EQ(expected.size(), 59u);  // 58 lines and the form feed line
  const std::vector<std::string> printed = Print(FreshClient());
  ASSERT_EQ(printed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(printed[i], expected[i]) << "line " << i + 1;
}

// Changes to the fresh client, and the printed lines (numbered from 1) that
// they change; every other line stays as the fresh page has it.
struct Variation {
  const char* what;
  void (*change)(ClientRecord&);
  std::vector<std::pair<int, std::string>> lines;
};

const Variation kVariations[] = {
    {"identity, counts and estimated payments",
     [](ClientRecord& r) {
       r.identityCopy = {"",
                         "SMITH, JOHN              ",
                         "12 ELM ST                ",
                         "SPRINGFIELD, IL 62701    ",
                         "(217) 555-0134",
                         "123-45-6789"};
       r.statusText = "MF/Joint";
       r.fieldValue[field::TotalDependents] = 3;
       r.fieldValue[field::EicChildren] = 2;
       r.fieldValue[field::Blind65Count] = 1;
       r.fieldValue[field::EstimatedTaxPaid] = 1200;
     },
     {{4, "    SMITH, JOHN                                         Filing Status: MF/Joint"},
      {5, "    12 ELM ST                                              Dependents:  3 "},
      {6, "    SPRINGFIELD, IL 62701                Dependents qualified for EIC:  2 "},
      {7, "    (217) 555-0134                  Extra Exemptions for Blind or 65+:  1 "},
      {8, "    123-45-6789"},
      {40, "    Est. Payments                        1,200.00"}}},
    {"itemized deduction equal to the standard deduction",
     [](ClientRecord& r) {
       r.allowable[field::TotalAllowable] = 3700;
       r.fieldValue[field::MortgageInterest] = 3700;
       r.allowable[field::MortgageInterest] = 3700;
       r.fieldValue[field::CharitableContributions] = 45000;
       r.allowable[field::CharitableContributions] = 100000;
     },
     {{18, "    Mortgage Int & Pts   3,700.00        3,700.00      Using ITEMIZED"},
      {19, "    Charitable Contribs 45,000.00       %100,000.00          Deduction"}}},
    {"a refund",
     [](ClientRecord& r) {
       r.results.Refund = 412;
       r.results.TotalTaxPaid = 2912;
       r.results.TotalTaxDue = 2500;
     },
     {{44, " Total Income                      0.00      Total Tax WH/Paid   2,912.00"},
      {46, "                                                 Total Tax Due   2,500.00"},
      {48, "                                                   BALANCE DUE       0.00"},
      {49, "                                                        REFUND     412.00"}}},
    {"a negative business income",
     [](ClientRecord& r) {
       r.fieldValue[field::BusinessIncome] = -1500;
       r.fieldValue[field::BusinessWithheld] = 25;
     },
     {{35, "    Business Income     -1,500.00           25.00"}}},
    {"a total income of a million, and the credits",
     [](ClientRecord& r) {
       r.results.TotalIncome = 1000000;
       r.results.TaxableIncome = 995000;
       r.results.SelfEmploymentTax = 1234;
       r.results.CareCredit = 480;
       r.results.EarnedIncomeCredit = 2364;
       r.results.BalanceDue = 123456;
     },
     {{25, "    Child/Dependent Care Credit            480.00"},
      {42, "                                          Earned Income Credit   2,364.00"},
      {44, " Total Income                %1,000,000.00      Total Tax WH/Paid       0.00"},
      {45, " Taxable Income              995,000.00    Self-Employment Tax   1,234.00"},
      {48, "                                                   BALANCE DUE 123,456.00"}}},
};

TEST(PrintEstimateReport, ChangedClientsChangeOnlyTheirLines) {
  const std::vector<std::string> fresh = FixtureLines("names_estimate_fresh.txt");
  for (const Variation& v : kVariations) {
    SCOPED_TRACE(v.what);
    ClientRecord rec = FreshClient();
    v.change(rec);
    std::vector<std::string> expected = fresh;
    for (const auto& [line, text] : v.lines) expected[line - 1] = text;
    const std::vector<std::string> printed = Print(rec);
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(printed[i], expected[i]) << "line " << i + 1;
  }
}

TEST(PrintEstimateReport, DeductionNoteIsItemizedFromEqualityUp) {
  ClientRecord rec = FreshClient();
  for (auto [total, note] : {std::pair{3699, "Using STANDARD "}, std::pair{3700, "Using ITEMIZED"},
                             std::pair{3701, "Using ITEMIZED"}}) {
    rec.allowable[field::TotalAllowable] = total;
    EXPECT_EQ(DeductionNote(rec), note) << total;
  }
}

TEST(PrintEstimateReport, LongPreparersLinesFollowThePrinterWidth) {
  const std::string l80(80, 'x');
  const std::string l81 = std::string(80, 'y') + "Z";
  const std::vector<std::string> printed =
      Print(FreshClient(), l81 + "\r\n" + l80 + "\r\nthird\r\n");
  ASSERT_EQ(printed.size(), 61u);  // the page grows by a line for each
  EXPECT_EQ(printed[53], std::string(80, 'y'));
  EXPECT_EQ(printed[54], "Z");
  EXPECT_EQ(printed[55], l80);
  EXPECT_EQ(printed[56], "");
  EXPECT_EQ(printed[57], "third");
  EXPECT_EQ(printed[60], "\f");
}

// A preparer's line is taken up to the longest line a file may hold, so a
// message file of one endless line (a link to a device, say) cannot take
// the memory; what is taken then follows the printer width.
TEST(PrintEstimateReport, APreparersLineIsCutAtTheLineBound) {
  const std::vector<std::string> printed =
      Print(FreshClient(), std::string(3 * LineSource::kMaxLine, 'y') + "\r\ntwo\r\nthree\r\n");
  const size_t rows = (LineSource::kMaxLine + 79) / 80;
  ASSERT_EQ(printed.size(), 58u + rows);
  size_t taken = 0;
  for (size_t i = 53; i < 53 + rows; ++i) taken += printed[i].size();
  EXPECT_EQ(taken, LineSource::kMaxLine);
  EXPECT_EQ(printed[53 + rows], "two");
}

TEST(PrintEstimateReport, ThreeLinesWithoutTheLastLineEndAreEnough) {
  const std::vector<std::string> printed = Print(FreshClient(), "one\ntwo\nthree");
  ASSERT_EQ(printed.size(), 59u);
  EXPECT_EQ(printed[53], "one");
  EXPECT_EQ(printed[55], "three");
}

TEST(PrintEstimateReport, MissingOrShortMessageFileRaisesBeforePrinting) {
  struct Case {
    const char* what;
    std::optional<std::string> custom;
    int number;
  } cases[] = {
      {"missing", std::nullopt, errnum::kFileNotFound},
      {"empty", "", errnum::kInputPastEnd},
      {"two lines", "one\r\ntwo\r\n", errnum::kInputPastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedSystem p;
    if (c.custom) p.mem.files()["custom.msg"] = *c.custom;
    try {
      PrintEstimateReport(p.env, FreshClient(), nullptr);
      ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_NE(e.detail().find("custom.msg"), std::string::npos) << e.detail();
    }
    EXPECT_EQ(p.mem.printerJobs(), 0);
    EXPECT_EQ(p.mem.printed(), "");
  }
}

TEST(PrintEstimateReport, PrinterFaultGoesToTheHandlerAndPrintingGoesOn) {
  ScriptedSystem p;
  p.mem.files()["custom.msg"] = kCustom;
  p.env.printerFault = [](int write) {
    return write == 4 || write == 5 ? errnum::kDeviceFault : 0;
  };
  std::vector<int> faults;
  PrintEstimateReport(p.env, FreshClient(),
                      [&](const RuntimeError& e) { faults.push_back(e.number()); });
  EXPECT_EQ(faults, (std::vector<int>{25, 25}));
  const std::vector<std::string> printed = PrintedLines(p.mem.printed());
  const std::vector<std::string> fresh = FixtureLines("names_estimate_fresh.txt");
  ASSERT_EQ(printed.size(), fresh.size() - 2);  // lines 4 and 5 are lost
  EXPECT_EQ(printed[3], fresh[5]);
  EXPECT_EQ(printed.back(), "\f");

  // A handler that leaves (Exit at the prompt) ends the job there.
  ScriptedSystem q;
  q.mem.files()["custom.msg"] = kCustom;
  q.env.printerFault = [](int write) { return write == 2 ? errnum::kDeviceFault : 0; };
  EXPECT_THROW(PrintEstimateReport(q.env, FreshClient(),
                                   [](const RuntimeError&) { throw RestartRequest{}; }),
               RestartRequest);
  EXPECT_EQ(PrintedLines(q.mem.printed()).size(), 1u);
}

}  // namespace
}  // namespace est
