// `est1040 estimate`: the CSV header and values, fresh records per row, the
// Schedule A claims, the result columns, and every kind of bad input.
#include "tools/estimate_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../fuzz/csv_fuzz_check.h"
#include "cli_test_support.h"
#include "record/client_record.h"
#include "tools/cli_tools.h"

namespace est {
namespace {

// Runs the estimate command in memory and compares its exit status, standard output and error text
// with exact expectations. Estimate feeds a CSV string in as standard input and returns all three;
// Lines, Split and Rows then cut the output into pieces that a test can index. Status 0 goes with
// input whose rows were all accepted, 1 with skipped rows or a read or write failure, and 2 with a
// header that can't be used. The tests move from the values of good rows, through bad headers,
// values and record shapes, to long input, failing streams and rows placed differently in the
// input.
struct Outcome {
  int status;
  std::string out, err;
};

// Builds a new ToolRun for each call, so no output or error text carries over between calls in one
// test. With no arguments the command reads standard input, which is why the expected messages
// name the input as "-".
Outcome Estimate(const std::string& input) {
  cli_test::ToolRun io;
  io.mem.input() = input;
  const int status = RunEstimateCommand({}, io.env);
  return {status, io.mem.output(), io.mem.errors()};
}

// getline treats the line end as a terminator, so "a\nb\n" gives two lines, not three with an
// empty one last. A size check on the result therefore counts real output lines, but it can't tell
// whether the last one ended in a line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Splits a result line; only CaseId can hold a quoted comma, and the tests
// that use one read it separately.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream s(line);
  while (std::getline(s, cell, ',')) cells.push_back(cell);
  // getline yields nothing after a final comma, so "a,b," would come back as two cells. The extra
  // empty cell makes it three and keeps the count equal to the header's. An empty line still gives
  // no cells.
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// Result rows as maps from column name to cell text.
std::vector<std::map<std::string, std::string>> Rows(const std::string& out) {
  std::vector<std::string> lines = Lines(out);
  std::vector<std::map<std::string, std::string>> rows;
  // A rejected header leaves the output empty; without this return, lines[0] would be read from an
  // empty vector.
  if (lines.empty()) return rows;
  const std::vector<std::string> header = Split(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Split(lines[i]);
    // A wrong cell count is recorded as a failure without stopping, so the loop below must be
    // bounded by both sizes to stay inside the shorter row.
    EXPECT_EQ(cells.size(), header.size()) << lines[i];
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < header.size() && c < cells.size(); ++c) row[header[c]] = cells[c];
    rows.push_back(row);
  }
  return rows;
}

// The 41 result columns in output order, without CaseId, which comes first only when the input has
// that column. Tests compare the whole string, so adding, renaming or moving a column means
// changing this and the full result line in the first test together.
const char* kResultHeader =
    "TotalEarnedIncome,TaxpayerEarned,SpouseEarned,TotalTaxPaid,TotalIncome,EicBase,EicBasic,"
    "EicYoungChild,EicHealth,EarnedIncomeCredit,CareExpenses,CareEarnedIncome,CareCredit,CareRate,"
    "ExemptionTotal,StandardDeduction,Deduction,statusText,DeductionPlusExemptions,TaxableIncome,"
    "SeBase,SelfEmploymentTax,TotalTaxDue,Refund,BalanceDue,NetBalance,WithholdingRate,"
    "Allowable41,Allowable42,Allowable43,Allowable44,Allowable45,Allowable46,Allowable47,"
    "Allowable48,Allowable49,Allowable50,Allowable51,TotalAllowable,ScheduleAClaimedTotal,"
    "FloorLeft";

// Pins one complete result line, so a swapped or missing column shows here even if the tests that
// look cells up by name still pass. The numbers follow from each other: 20000 less 2350 exemption
// and 3700 deduction leaves 13950 taxable, 15% of that is 2092.5, shown as 2093, and 3000 withheld
// leaves a refund of 907, which NetBalance shows as -907.
TEST(EstimateCommand, OneClientPerRowWithItsCaseId) {
  Outcome r = Estimate("CaseId,W2Wages1,W2Withheld1\nA-1,20000,3000\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("CaseId,") + kResultHeader);
  EXPECT_EQ(
      lines[1],
      "A-1,20000,20000,0,3000,20000,0,0,0,0,0,0,20000,0,0.24,2350,3700,3700,\"Single  \",6050,"
      "13950,0,0,2093,907,0,-907,15,0,0,0,0,0,0,0,0,0,0,0,0,0,400");
}

TEST(EstimateCommand, ColumnsInAnyOrderAndMissingOnesTakeTheStartValues) {
  // CR LF line ends, quoted values, lower-case codes, no CaseId.
  Outcome r = Estimate(
      "EicChildren,FilingStatus,W2Owner2,W2Wages2,\"W2Wages1\",ChildBorn1993,CareDependents,"
      "DependentCarePaid\r\n"
      "2,m,s,9000,\"30000\",y,1,3000\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0], kResultHeader);
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u);
  auto& row = rows[0];
  // Split doesn't remove quotes, so the expected text has to include those that the command writes
  // around statusText.
  EXPECT_EQ(row["statusText"], "\"MF/Joint\"");
  EXPECT_EQ(row["TaxpayerEarned"], "30000");
  EXPECT_EQ(row["SpouseEarned"], "9000");
  // The 3000 paid is cut to 2400 for one dependent. The earned income used is the lower of the two
  // spouses' 30000 and 9000, and the credit of 720 is 30% of 2400.
  EXPECT_EQ(row["CareExpenses"], "2400");
  EXPECT_EQ(row["CareEarnedIncome"], "9000");
  EXPECT_EQ(row["CareCredit"], "720");
  EXPECT_EQ(row["EarnedIncomeCredit"], "0");  // over the income limit
  EXPECT_EQ(row["ExemptionTotal"], "4700");
}

// The second row leaves every cell but the wages empty, and an empty cell means the start value,
// not the value of the row above. A record reused without a reset would show up as head of
// household status, two children, wages owned by the spouse or a 9000 mortgage claim.
TEST(EstimateCommand, EachRowStartsFromAFreshRecord) {
  Outcome r = Estimate(
      "FilingStatus,EicChildren,W2Wages1,ChildBorn1993,W2Owner1,MortgageInterest\n"
      "H,2,10000,Y,S,9000\n"
      ",,5000,,,\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["EarnedIncomeCredit"], "1899");
  EXPECT_EQ(rows[0]["SpouseEarned"], "10000");
  EXPECT_EQ(rows[0]["TotalAllowable"], "9000");
  EXPECT_EQ(rows[1]["statusText"], "\"Single  \"");
  EXPECT_EQ(rows[1]["EarnedIncomeCredit"], "0");
  // Checked as well as the final credit, because a credit of 0 alone could hide a basic amount
  // left over from the first row.
  EXPECT_EQ(rows[1]["EicBasic"], "0");
  EXPECT_EQ(rows[1]["TaxpayerEarned"], "5000");
  EXPECT_EQ(rows[1]["TotalAllowable"], "0");
  EXPECT_EQ(rows[1]["Deduction"], "3700");
}

// With income of 20000, medical loses 7.5% (1600 - 1500 = 100) and casualty loses 10% (2500 - 2000
// = 500). The 2% floor of 400 is shared: the 300 of employee expenses uses up 300 of it, and the
// 100 left over reduces the other expenses from 250 to 150. Mortgage and miscellaneous amounts
// pass unchanged, so the total is 100 + 4000 + 500 + 0 + 150 + 10 = 4760.
TEST(EstimateCommand, ScheduleAClaimsGoThroughTheLineRule) {
  Outcome r = Estimate(
      "MedicalExpenses,CasualtyTheftLoss,UnreimbursedEmployee,OtherTwoPercentExpenses,"
      "MortgageInterest,MiscDeductions,W2Wages1\n"
      "1600,2500,300,250,4000,10,20000\n"
      "1600,0,0,0,0,0,0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["Allowable41"], "100");
  EXPECT_EQ(rows[0]["Allowable45"], "4000");
  EXPECT_EQ(rows[0]["Allowable47"], "500");
  EXPECT_EQ(rows[0]["Allowable49"], "0");
  EXPECT_EQ(rows[0]["Allowable50"], "150");
  EXPECT_EQ(rows[0]["Allowable51"], "10");
  // What remains of the 400 floor after the employee expenses, before the other expenses are
  // reduced by it.
  EXPECT_EQ(rows[0]["FloorLeft"], "100");
  EXPECT_EQ(rows[0]["TotalAllowable"], "4760");
  // The sum of the claims as entered, before any floor: 1600 + 2500 + 300 + 250 + 4000 + 10 =
  // 8660.
  EXPECT_EQ(rows[0]["ScheduleAClaimedTotal"], "8660");
  // The allowable total is used because it exceeds the 3700 standard deduction.
  EXPECT_EQ(rows[0]["Deduction"], "4760");
  // No income: the claim is allowable in full.
  EXPECT_EQ(rows[1]["Allowable41"], "1600");
  EXPECT_EQ(rows[1]["TotalAllowable"], "1600");
}

// One third as a percentage prints as 33.333332, the shortest decimal that reads back to the same
// binary32 value; computing or printing it as a double would give more digits and fail. Whole
// rates print without a decimal point, as 10 and 0 do. CareRate is filled in even though these
// rows claim no care expenses.
TEST(EstimateCommand, RatesAreTheShortestDecimalOfTheirBinary32) {
  Outcome r = Estimate(
      "W2Wages1,W2Withheld1,DependentCarePaid,CareDependents\n"
      "3,1,0,0\n"
      "11000,1100,0,0\n"
      "20000,0,0,0\n");
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["WithholdingRate"], "33.333332");
  EXPECT_EQ(rows[0]["CareRate"], "0.3");
  EXPECT_EQ(rows[1]["WithholdingRate"], "10");
  EXPECT_EQ(rows[1]["CareRate"], "0.29");
  EXPECT_EQ(rows[2]["WithholdingRate"], "0");
  EXPECT_EQ(rows[2]["CareRate"], "0.24");
}

// The care rate of each band of earnings is written from a table of its
// texts, which must be the shortest decimals of the rates.
TEST(EstimateCommand, CareRateOfEveryBandIsItsShortestDecimal) {
  std::string input = "W2Wages1\n";
  std::vector<float> rates;
  for (int32_t wages = 8000; wages <= 30000; wages += 2000) {
    input += std::to_string(wages) + "\n";
    const int band = std::clamp((wages - 10000) / 2000 + 1, 0, 10);
    rates.push_back(wages < 10000 ? 0.30f
                                  : std::array{0.30f, 0.29f, 0.28f, 0.27f, 0.26f, 0.25f, 0.24f,
                                               0.23f, 0.22f, 0.21f, 0.20f}[band]);
  }
  auto rows = Rows(Estimate(input).out);
  ASSERT_EQ(rows.size(), rates.size());
  for (size_t i = 0; i < rates.size(); ++i) {
    char text[32];
    const std::string want(text, std::to_chars(text, text + sizeof text, rates[i]).ptr);
    EXPECT_EQ(rows[i]["CareRate"], want) << "row " << i;
  }
}

TEST(EstimateCommand, CaseIdIsCopiedAsAnyText) {
  Outcome r = Estimate(
      "W2Wages1,CaseId\n"
      "1000,\"Smith, \"\"Jr\"\"\"\n"
      "2000,\"two\nlines\"\n"
      "3000,\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  // The CaseId with a line end inside it spreads its record over two output lines, so the header
  // and three records make five. Rows would misread this output, hence the checks on raw text.
  ASSERT_EQ(lines.size(), 5u);
  // CaseId leads the result line although it is the second input column, and its inner quotes are
  // doubled again on output.
  EXPECT_EQ(lines[1].substr(0, 20), "\"Smith, \"\"Jr\"\"\",1000");
  EXPECT_EQ(lines[2], "\"two");
  EXPECT_EQ(lines[3].substr(0, 12), "lines\",2000,");
  // An empty CaseId still gets its cell, so the line begins with a comma and the other columns
  // stay aligned.
  EXPECT_EQ(lines[4].substr(0, 6), ",3000,");
}

// Input with no header line, whether empty, blank lines only or a lone UTF-8 byte order mark,
// counts as having no columns and no rows, not as an error.
TEST(EstimateCommand, EmptyInputGivesTheHeaderAlone) {
  for (const char* input : {"", "\n\n", "\xEF\xBB\xBF"}) {
    Outcome r = Estimate(input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kResultHeader) + "\n");
  }
  // The byte order mark is a separate literal because a hex escape takes in all hex digits that
  // follow it: "\xBFCaseId" would swallow the C and the a.
  Outcome r = Estimate(
      "\xEF\xBB\xBF"
      "CaseId,W2Wages1\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("CaseId,") + kResultHeader + "\n");
}

TEST(EstimateCommand, BadHeaderStopsBeforeAnyOutput) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {"W2Wages1,Wages\n1,2\n", "est1040: -:1: column Wages: unknown column name\n"},
      {"W2Wages1,W2Wage1\n1,2\n",
       "est1040: -:1: column W2Wage1: unknown column name; did you mean W2Wages1?\n"},
      {"W2Wages1, w2wages1\n", "est1040: -:1: column w2wages1: repeated column name\n"},
      {"CaseId,W2Wages1,CaseId\n", "est1040: -:1: column CaseId: repeated column name\n"},
      {"TotalAllowable\n", "est1040: -:1: column TotalAllowable: unknown column name\n"},
      {"W2Wages1,\n", "est1040: -:1: column : unknown column name\n"},
  };
  for (const Case& c : cases) {
    Outcome r = Estimate(c.input);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_EQ(r.out, "") << c.input;
    EXPECT_EQ(r.err, c.message);
  }
}

TEST(EstimateCommand, BadValuesSkipTheRowAndSayWhy) {
  struct Case {
    const char* column;
    const char* value;
    const char* why;  // nullptr: accepted
  };
  const Case cases[] = {
      {"W2Wages1", "99999", nullptr},
      {"W2Wages1", "100000", "out of range 0 to 99999"},
      {"W2Withheld1", "-1", "out of range 0 to 99999"},
      {"MiscDeductions", "123456789012", "out of range 0 to 99999"},
      {"W2Wages1", "00000000000000099999", nullptr},
      {"BusinessIncome", "-0000000000000099999", nullptr},
      {"BusinessIncome", "-99999999999999999999", "out of range -99999 to 999999"},
      {"W2Wages1", "12.5", "whole dollars only"},
      {"W2Wages1", "12,34", "not a whole number"},
      {"W2Wages1", "$-5", "not a whole number"},
      {"W2Wages1", "-$5", "out of range 0 to 99999"},
      {"W2Wages1", "100,000", "out of range 0 to 99999"},
      {"BusinessIncome", "-$100,000.00", "out of range -99999 to 999999"},
      {"W2Wages1", "-", "not a whole number"},
      {"W2Wages1", "+5", "not a whole number"},
      {"BusinessIncome", "-99999", nullptr},
      {"BusinessIncome", "999999", nullptr},
      {"BusinessIncome", "-100000", "out of range -99999 to 999999"},
      {"BusinessIncome", "1000000", "out of range -99999 to 999999"},
      {"Blind65Count", "4", nullptr},
      {"Blind65Count", "5", "out of range 0 to 4"},
      {"TotalDependents", "9", nullptr},
      {"TotalDependents", "10", "out of range 0 to 9"},
      {"EicChildren", "3", "out of range 0 to 2"},
      {"CareDependents", "-1", "out of range 0 to 2"},
      {"FilingStatus", "q", nullptr},
      {"FilingStatus", "X", "not one of S M P H Q"},
      {"FilingStatus", "SM", "not one of S M P H Q"},
      {"OtherEarnedOwner", "t", nullptr},
      {"OtherEarnedOwner", "X", "not T or S"},
      {"ChildBorn1993", "n", nullptr},
      {"ChildBorn1993", "yes", "not Y or N"},
      {"ClientName", "ANY TEXT, AT ALL", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " = " << c.value);
    Outcome r = Estimate(std::string("CaseId,") + c.column + "\nfirst,\nsecond,\"" + c.value +
                         "\"\nthird,\n");
    auto rows = Rows(r.out);
    if (!c.why) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(rows.size(), 3u);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("est1040: -:3: column ") + c.column + ": " + c.why + "\n");
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[0]["CaseId"], "first");
      EXPECT_EQ(rows[1]["CaseId"], "third");
    }
  }
}

// What a spreadsheet saves: a header in any case with blanks after its
// commas, amounts with dollar signs, thousands commas (quoted), zero cents
// and blanks around them. Each row reads as the plain row it stands for.
TEST(EstimateCommand, SpreadsheetRowsReadAsTheirPlainValues) {
  const Outcome plain = Estimate(
      "CaseId,W2Wages1,W2Withheld1,BusinessIncome,FilingStatus\n"
      "a,32000,4000,-1200,M\n"
      "b,40000,12000,999999,S\n"
      "c,5000,0,-99999,H\n");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const Outcome sheet = Estimate(
      "caseid, w2wages1 , W2WITHHELD1,BusinessIncome ,filingstatus\r\n"
      "a,\"32,000\",$4000,\"-$1,200.00\",M\r\n"
      "b,40000.00,\"$12,000.0\",\"999,999\",S\r\n"
      "c, 5000 ,,-$99999,H\r\n");
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(sheet.err, "");
  EXPECT_EQ(sheet.out, plain.out);
}

// --columns lists every input column, one a line within 80 columns, and the
// manual's list of them is the same list.
TEST(EstimateCommand, ColumnsListsEveryInputColumnAsTheManualDoes) {
  cli_test::ToolRun io;
  ASSERT_EQ(RunEstimateCommand({"--columns"}, io.env), 0);
  EXPECT_EQ(io.mem.errors(), "");
  struct Entry {
    std::string name, values, meaning;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> listed;
  for (const std::string& line : Lines(io.mem.output())) {
    EXPECT_LE(line.size(), 80u) << line;
    // The name, then the values and the meaning, each after two blanks.
    const size_t values = line.find_first_not_of(' ', line.find("  "));
    const size_t meaning = line.find_first_not_of(' ', line.find("  ", values));
    ASSERT_NE(meaning, std::string::npos) << line;
    listed.push_back({line.substr(0, line.find(' ')),
                      line.substr(values, line.find("  ", values) - values), line.substr(meaning)});
    EXPECT_FALSE(listed.back().meaning.empty()) << line;
  }
  // CaseId and every input field, once each, in the order of the form.
  ASSERT_EQ(listed.size(), field::kLastScheduleA + 1u);
  EXPECT_EQ(listed[0].name, "CaseId");
  for (int k = 1; k <= field::kLastScheduleA; ++k)
    EXPECT_EQ(listed[static_cast<size_t>(k)].name, field::Name(k));
  EXPECT_EQ(listed[field::W2Wages1].values, "0..99999");
  EXPECT_EQ(listed[field::BusinessIncome].values, "-99999..999999");
  EXPECT_EQ(listed[field::FilingStatus].values, "S M P H Q");

  // The manual: ".It Li NAME", then "VALUES: MEANING", under "Input columns".
  std::ifstream in(std::string(EST_TEST_DATA) + "/../../doc/est1040.1.in");
  ASSERT_TRUE(in) << "the manual's source is not found";
  std::vector<Entry> manual;
  bool inList = false;
  for (std::string line, name; std::getline(in, line);) {
    if (line == ".Ss Input columns") inList = true;
    if (!inList) continue;
    if (line == ".El") break;
    if (line.rfind(".It Li ", 0) == 0) {
      name = line.substr(7);
    } else if (!name.empty()) {
      const size_t colon = line.find(": ");
      manual.push_back(
          {name, line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2)});
      name.clear();
    }
  }
  for (size_t i = 0; i < std::max(listed.size(), manual.size()); ++i) {
    const auto mdoc = [](const Entry& e) {
      return ".It Li " + e.name + "\n" + e.values + ": " + e.meaning;
    };
    if (i >= manual.size() || i >= listed.size() || !(manual[i] == listed[i]))
      FAIL() << "the manual's list of input columns differs from --columns at entry " << i + 1
             << "; the manual should have:\n"
             << (i < listed.size() ? mdoc(listed[i]) : "(no more entries)");
  }
}

TEST(EstimateCommand, MalformedRowsAreSkippedWithTheLineTheyBeganOn) {
  Outcome r = Estimate(
      "CaseId,W2Wages1,W2Withheld1\n"
      "\"a\nb\",1,1\n"  // lines 2-3
      "c,1\n"           // line 4: a value short
      "d,1,1,1\n"       // line 5: one too many
      "e,1\"0,1\n"      // line 6: a quote inside a plain value
      "f,\"1\"0,1\n"    // line 7: text after the closing quote
      "g,100000,x\n"    // line 8: both values bad
      "h,2,2\n"
      "i,\"3");  // line 10: never closed
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "est1040: -:4: 2 values where the header has 3\n"
            "est1040: -:5: 4 values where the header has 3\n"
            "est1040: -:6: column W2Wages1: quote inside an unquoted value\n"
            "est1040: -:7: column W2Wages1: text after the closing quote\n"
            "est1040: -:8: column W2Wages1: out of range 0 to 99999\n"
            "est1040: -:8: column W2Withheld1: not a whole number\n"
            "est1040: -:10: column W2Wages1: quoted value not closed before the end of the input\n"
            "est1040: -:10: 2 values where the header has 3\n");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u);  // "a\nb" spans two output lines
  EXPECT_EQ(lines[2].substr(0, 7), "b\",1,1,");
  EXPECT_EQ(lines[3].substr(0, 6), "h,2,2,");
}

TEST(EstimateCommand, LongInputStreamsAcrossBlocks) {
  std::string input = "CaseId,W2Wages1,W2Withheld1\n";
  const std::string longId(3000, 'x');
  for (int i = 0; i < 200; ++i)
    input += "\"" + longId + std::to_string(i) + "\"," + std::to_string(10000 + i) + ",1500\r\n";
  // A record longer than the reader holds is skipped whole, quoted line
  // ends and all, and the next one is read.
  input += "\"" + std::string(1 << 20, 'y') + "\n\"\"\",1,1\n\"last\",1,1\n";
  Outcome r = Estimate(input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "est1040: -:202: record too long\n");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 202u);
  EXPECT_EQ(lines[201].substr(0, 9), "last,1,1,");
  for (int i = 0; i < 200; ++i) {
    const std::string& line = lines[1 + i];
    // The ID was quoted in the input but comes back bare, since it holds nothing that needs
    // quotes.
    ASSERT_EQ(line.substr(0, 3000), longId);
    ASSERT_EQ(line.substr(3000, line.find(',') - 3000), std::to_string(i));
    ASSERT_EQ(line.substr(line.find(',') + 1, 6), std::to_string(10000 + i) + ",");
  }
}

TEST(EstimateCommand, EveryFailureIsToldAndEndsTheRun) {
  std::string rows = "CaseId,W2Wages1\n";
  for (int i = 0; i < 100000; ++i) rows += "c" + std::to_string(i) + ",1000\n";
  {
    // A read that fails half way: the rows before it are written, then why;
    // the same rows with several jobs, which read the file in pieces of
    // their own.
    std::string firstOutput;
    for (const char* jobs : {"1", "3"}) {
      cli_test::ToolRun io;
      io.mem.files()["clients.csv"] = rows;
      // Half of the input is about 594,000 bytes, or some 50,000 rows, and the cut falls part way
      // into a row. The output must hold rows read before the cut and end on a complete line.
      io.env.FailInputAt(rows.size() / 2);
      io.mem.SetReadChunk(4096);
      EXPECT_EQ(RunEstimateCommand({"--jobs", jobs, "clients.csv"}, io.env), 1);
      EXPECT_EQ(io.mem.errors(), "est1040: clients.csv: read error: Input/output error\n");
      EXPECT_GT(Lines(io.mem.output()).size(), 1000u);
      EXPECT_EQ(io.mem.output().back(), '\n');
      // Set by the run with one job, so the comparison below has effect in the second pass: three
      // jobs must write the same bytes in the same order.
      if (firstOutput.empty()) firstOutput = io.mem.output();
      EXPECT_EQ(io.mem.output(), firstOutput) << jobs << " jobs";
    }
  }
  {
    // A full standard output stops the reading at once, with any jobs.
    for (unsigned jobs : {1u, 3u}) {
      cli_test::ToolRun io;
      io.mem.input() = rows;
      io.env.FillOutput(300000);
      io.mem.SetReadChunk(4096);
      EstimateOptions options;
      options.jobs = jobs;
      // Small blocks limit how much can be read ahead before the write error is noticed. A result
      // line here has 42 cells and so at least 84 bytes, which means that 300000 bytes are full
      // after fewer than 4000 of the 100000 rows, long before half of the input is needed.
      options.blockBytes = 16384;
      EXPECT_EQ(RunEstimate(options, io.env), 1);
      EXPECT_EQ(io.mem.errors(), "est1040: standard output: No space left on device\n");
      EXPECT_LT(io.mem.bytesRead(), rows.size() / 2);
    }
  }
  {
    // A header longer than a record can be: no output, no message per row.
    cli_test::ToolRun io;
    io.mem.input() = "CaseId," + std::string(70000, 'x') + "\na,1\nb,2\n";
    // Without a usable header the rows can't be matched to columns, so the run ends with status 2
    // and the two short rows get no messages of their own.
    EXPECT_EQ(RunEstimateCommand({}, io.env), 2);
    EXPECT_EQ(io.mem.output(), "");
    EXPECT_EQ(io.mem.errors(), "est1040: -:1: header longer than 65536 bytes\n");
  }
}

// Escape and carriage return appear as hex escapes, so text from the input can't drive the
// terminal that shows the message. A backslash is doubled to keep it distinct from those escapes.
// Valid UTF-8 such as \xc3\xa9 passes through, but the stray \xff doesn't, nor does \xc2\x9b,
// which is well formed yet encodes a control character. Both bad columns are reported, so checking
// goes on after the first.
TEST(EstimateCommand, MessagesShowNoRawControlBytes) {
  Outcome r = Estimate("CaseId,\"W2\x1b[31mWages\r\\\",\"Caf\xc3\xa9\xff\xc2\x9b\"\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "est1040: -:1: column W2\\x1b[31mWages\\x0d\\\\: unknown column name\n"
            "est1040: -:1: column Caf\xc3\xa9\\xff\\xc2\\x9b: unknown column name\n");
}

// The fast reader takes the plain rows and leaves every other to the
// general reader, which defines what a row means: both read each row side
// by side, for good values and for every kind of bad one, and must agree.
TEST(EstimateCommand, FastReaderReadsEachRowAsTheGeneralReaderDoes) {
  std::string header = "CaseId";
  for (int k = 1; k <= field::kLastScheduleA; ++k) header += "," + std::string(field::Name(k));
  header += "\n";
  // CaseId and the five identity texts, then the other columns.
  std::vector<std::string> base = {"C00000000",      "\"GARCIA, MARY\"",
                                   "77 MAIN ST",     "\"AUSTIN, TX 78701\"",
                                   "(238) 555-7839", "839-45-3623"};
  for (const std::string& cell :
       Split("S,0,6250,1250,T,21240,1062,T,,,,,,,,,S,120006,,T,,,T,12201,80549,23051,,,,N,,,3,1,1,"
             "2000,,4400,,,,,,,,7"))
    base.push_back(cell);
  ASSERT_EQ(base.size(), field::kLastScheduleA + 1u);
  const auto join = [](const std::vector<std::string>& cells) {
    std::string row;
    for (const std::string& cell : cells) row += (row.empty() ? "" : ",") + cell;
    return row;
  };
  struct Change {
    int field;  // 0 for CaseId
    std::string value;
  };
  const std::string longText = "\"" + std::string(600, 'x') + "\"";
  const Change changes[] = {
      {field::ClientName, "\"SMITH, \"\"JR\"\"\""},
      {field::ClientName, "AB\"C"},
      {field::ClientName, "\"AB\"C"},
      {field::ClientName, "\""},
      {field::ClientName, "\"\""},
      {field::ClientName, "\"A\nB\""},
      {field::ClientName, "\"A\rB\""},
      {field::ClientName, "A\tB"},
      {field::ClientName, longText},
      {field::ClientName, "O'BRIEN"},
      {0, "\"C1,2\""},
      {0, "\"C\"\"1\""},
      {0, ""},
      {0, "\"C1\""},
      {field::FilingStatus, "m"},
      {field::FilingStatus, "X"},
      {field::FilingStatus, ""},
      {field::FilingStatus, "MM"},
      {field::FilingStatus, "\"M\""},
      {field::FilingStatus, "1"},
      {field::FilingStatus, "\xC3\xA9"},
      {field::FilingStatus, "{"},
      {field::W2Owner1, "s"},
      {field::W2Owner1, "Q"},
      {field::W2Owner1, ""},
      {field::ChildBorn1993, "y"},
      {field::ChildBorn1993, "x"},
      {field::W2Wages1, "0"},
      {field::W2Wages1, "00000000005"},
      {field::W2Wages1, "99999"},
      {field::W2Wages1, "100000"},
      {field::W2Wages1, "1234567"},
      {field::W2Wages1, "12345678"},
      {field::W2Wages1, "-5"},
      {field::W2Wages1, "-0"},
      {field::W2Wages1, "+5"},
      {field::W2Wages1, " 5"},
      {field::W2Wages1, "5 "},
      {field::W2Wages1, "\"5\""},
      {field::W2Wages1, "5\""},
      {field::W2Wages1, "1e3"},
      {field::W2Wages1, "4294967296"},
      {field::W2Wages1, "99999999999999999999"},
      {field::W2Wages1, "\"32,000\""},
      {field::W2Wages1, "$12000"},
      {field::W2Wages1, "40000.00"},
      {field::W2Wages1, " 5000 "},
      {field::W2Wages1, "12.50"},
      {field::W2Wages1, "\"12,34\""},
      {field::W2Wages1, "\"$1,000,000\""},
      {field::BusinessIncome, "\"-$1,200.00\""},
      {field::BusinessIncome, "-$1200"},
      {field::BusinessIncome, "$-1200"},
      {field::BusinessIncome, "-99999"},
      {field::BusinessIncome, "-100000"},
      {field::BusinessIncome, "999999"},
      {field::BusinessIncome, "1000000"},
      {field::BusinessIncome, "-"},
      {field::BusinessIncome, "--5"},
      {field::BusinessIncome, "-0"},
      {field::BusinessIncome, "-0000001"},
      {field::Blind65Count, "5"},
      {field::TotalDependents, "10"},
      {field::EicChildren, "3"},
      {field::MiscDeductions, ""},
      {field::MiscDeductions, "-1"},
      {field::MiscDeductions, "\"5\""},
      {field::MiscDeductions, "5,"},
      {field::MiscDeductions, "5,6"},
  };
  std::vector<std::pair<std::string, std::string>> rows;  // what, row with its line end
  rows.push_back({"as it is", join(base) + "\n"});
  rows.push_back({"CR LF", join(base) + "\r\n"});
  rows.push_back({"lone CR", join(base) + "\r"});
  rows.push_back({"short", join(std::vector<std::string>(base.begin(), base.end() - 1)) + "\n"});
  // Each change with the values after CaseId moved by every offset within
  // the 64 bytes that the fast reader takes at a time.
  for (const Change& c : changes) {
    for (size_t shift = 0; shift < 64; ++shift) {
      std::vector<std::string> cells = base;
      if (c.field != 0) cells[0] += std::string(shift, '0');
      cells[static_cast<size_t>(c.field)] = c.value;
      rows.push_back({std::string(field::Name(c.field)) + " " + csv_fuzz::Shown(c.value) +
                          " moved " + std::to_string(shift),
                      join(cells) + "\n"});
      if (c.field == 0) break;
    }
  }
  // The empty lines after a row put it well inside what is held, where the
  // fast reader may take it.
  const std::string after(600, '\n');
  for (const auto& [what, row] : rows) {
    const std::string d = csv_fuzz::CompareReaders(header + row + after);
    if (!d.empty()) FAIL() << what << ": " << d;  // the first difference alone
  }
  size_t fastRows = 0;
  ASSERT_EQ(csv_fuzz::CompareReaders(header + rows[0].second + after, &fastRows), "");
  EXPECT_EQ(fastRows, kFastReaderTakesRows ? 1u : 0u)
      << "the fast reader no longer takes a plain row";
  EXPECT_EQ(Estimate(header + rows[0].second).status, 0);
}

}  // namespace
}  // namespace est
