// `est1040 estimate --marginal` and `--sweep`: each marginal rate against
// two plain estimates of the household, each sweep against the same rows
// written out by hand, whatever the jobs and pieces, and the options that
// are refused.
#include "rows/research_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "tools/cli_tools.h"
#include "tools/estimate_cli.h"

namespace est {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Estimate(std::vector<std::string> args, const std::string& input) {
  cli_test::ToolRun io;
  io.mem.input() = input;
  const int status = RunEstimateCommand(args, io.env);
  return {status, io.mem.output(), io.mem.errors()};
}

// With the options of `args`, on `jobs` threads, in pieces of `blockBytes`,
// the input read as a file or as a pipe.
Outcome RunIn(const std::vector<std::string>& args, const std::string& input, unsigned jobs,
              size_t blockBytes, bool positioned = true) {
  cli_test::ToolRun io;
  io.mem.input() = input;
  io.mem.SetPositioned(positioned);
  io.mem.cores = 4;
  EstimateOptions options;
  EXPECT_EQ(ParseEstimateArgs(args, options), "");
  options.jobs = jobs;
  options.blockBytes = blockBytes;
  const int status = RunEstimate(options, io.env);
  return {status, io.mem.output(), io.mem.errors()};
}

std::vector<std::string> Split(const std::string& line, char by = ',') {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream s(line);
  while (std::getline(s, cell, by)) cells.push_back(cell);
  return cells;
}

std::vector<std::string> Lines(const std::string& text) { return Split(text, '\n'); }

std::string Join(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& c : cells) line += (line.empty() ? "" : ",") + c;
  return line;
}

// The one result row of a plain estimate of `header` and `row`, by column.
std::map<std::string, long> PlainResults(const std::string& header, const std::string& row) {
  const Outcome r = Estimate({}, header + "\n" + row + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  std::map<std::string, long> results;
  if (lines.size() != 2) return results;
  const std::vector<std::string> names = Split(lines[0]), cells = Split(lines[1]);
  for (size_t i = 0; i < names.size() && i < cells.size(); ++i)
    results[names[i]] = std::atol(cells[i].c_str());
  return results;
}

TEST(MarginalRate, ExactQuotientToTheDecimalAtWhichADollarShows) {
  struct Case {
    int64_t difference;
    int32_t width;
    const char* text;
  };
  const Case cases[] = {
      // The default window: a dollar is 0.05 points, two decimals.
      {575, 2000, "28.75"},
      {-370, 2000, "-18.50"},
      {264, 2000, "13.20"},
      {0, 2000, "0.00"},
      {1, 2000, "0.05"},
      // Narrower windows carry fewer decimals: none at 100 dollars or less.
      {29, 200, "14.5"},
      {57, 200, "28.5"},
      {1, 200, "0.5"},
      {28, 100, "28"},
      {1, 2, "50"},
      {-1, 2, "-50"},
      {1, 1, "100"},
      // Halves to even at the last decimal.
      {1, 300, "0.3"},
      {2, 300, "0.7"},
      {1, 8, "12"},
      {3, 8, "38"},
      {-1, 8, "-12"},
      // Wider windows, more decimals.
      {2821, 20000, "14.105"},
      {1000000, 1099998, "90.90926"},
  };
  for (const Case& c : cases) {
    char text[40];
    const std::string got(text, PutMarginalRate(text, c.difference, c.width));
    EXPECT_EQ(got, c.text) << c.difference << " / " << c.width;
  }
}

// Households at the steps of the credit, the care credit, the deduction,
// the brackets and the self-employment tax, each rate over a window.
const char* const kHeader =
    "CaseId,FilingStatus,EicChildren,ChildBorn1993,ChildHealthInsurance,CareDependents,"
    "DependentCarePaid,W2Wages1,W2Wages2,W2Owner2,BusinessIncome,GainInterestDividends,"
    "MortgageInterest";

struct MarginalCase {
  const char* what;
  const char* row;  // the values of kHeader
  const char* column;
  int32_t delta;
  int32_t low;  // where the window starts
};

const MarginalCase kMarginalCases[] = {
    {"credit rises into its plateau", "a,S,1,N,0,0,0,7700,0,T,0,0,0", "W2Wages1", 100, 7600},
    {"plateau into the fall, two children", "b,H,2,N,0,0,0,12150,0,T,0,0,0", "W2Wages1", 1000,
     11150},
    {"fall with the young-child and health parts", "c,H,2,Y,500,0,0,18000,0,T,0,0,0", "W2Wages1",
     1000, 17000},
    {"the credit's income limit", "d,S,1,N,0,0,0,23000,0,T,0,0,0", "W2Wages1", 100, 22900},
    {"interest moves the credit's base", "e,S,1,N,0,0,0,10000,0,T,0,2150,0",
     "GainInterestDividends", 1000, 1150},
    {"the care rate steps", "f,M,0,N,0,1,3000,30000,9950,S,0,0,0", "W2Wages2", 100, 9850},
    {"itemized passes the standard", "h,S,0,N,0,0,0,40000,0,T,0,0,3650", "MortgageInterest", 100,
     3550},
    {"joint 28% into 31%, an odd window", "j,M,0,N,0,0,0,99999,0,T,0,0,0", "W2Wages2", 3, 0},
    {"self-employment tax begins", "k,S,0,N,0,0,0,0,0,T,400,0,0", "BusinessIncome", 50, 350},
    {"a business loss", "m,S,1,N,0,0,0,9000,0,T,-3000,0,0", "BusinessIncome", 7, -3007},
    {"at the amount's top the window ends there", "n,S,0,N,0,0,0,99950,0,T,0,0,0", "W2Wages1", 100,
     99799},
    {"at the business top", "o,H,0,N,0,0,0,0,0,T,999999,0,0", "BusinessIncome", 9, 999981},
    {"at the business bottom", "o,H,0,N,0,0,0,0,0,T,-99999,0,0", "BusinessIncome", 1000, -99999},
    {"just within the top stays centred", "p,S,0,N,0,0,0,98999,0,T,0,0,0", "W2Wages1", 1000, 97999},
};

TEST(EstimateMarginal, EachRateIsTheSlopeBetweenTwoPlainEstimates) {
  const std::vector<std::string> names = Split(kHeader);
  for (const MarginalCase& c : kMarginalCases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> base = Split(c.row);
    size_t at = 0;
    while (at < names.size() && names[at] != c.column) ++at;
    ASSERT_LT(at, names.size());
    std::vector<std::string> low = base, high = base;
    low[at] = std::to_string(c.low);
    high[at] = std::to_string(c.low + 2 * c.delta);
    std::map<std::string, long> there = PlainResults(kHeader, Join(high));
    std::map<std::string, long> here = PlainResults(kHeader, Join(low));
    const auto rate = [&](long difference) {
      char text[40];
      return std::string(text, PutMarginalRate(text, difference, 2 * c.delta));
    };
    const std::string want = rate((there["TotalTaxDue"] - there["EarnedIncomeCredit"]) -
                                  (here["TotalTaxDue"] - here["EarnedIncomeCredit"])) +
                             "," + rate(there["SelfEmploymentTax"] - here["SelfEmploymentTax"]) +
                             "," + rate(there["NetBalance"] - here["NetBalance"]);

    const Outcome plain = Estimate({}, std::string(kHeader) + "\n" + c.row + "\n");
    const Outcome r = Estimate({"--marginal", c.column, "--delta", std::to_string(c.delta)},
                               std::string(kHeader) + "\n" + c.row + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out), plainLines = Lines(plain.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], plainLines[0] + "," + std::string(kMarginalColumns));
    // The results as the plain estimate writes them, then the rates.
    EXPECT_EQ(lines[1], plainLines[1] + "," + want);
  }
}

// The rates at the default window against the slopes of the rules: each
// within 0.05 points for each whole-dollar figure that moves over the
// window (the tax, each part of the credit, the self-employment tax), at
// a kink the two slopes weighted by the window's share on either side.
TEST(EstimateMarginal, TheDefaultWindowReadsTheSlopesOfTheRules) {
  struct Case {
    const char* what;
    const char* row;  // FilingStatus,EicChildren,ChildBorn1993,ChildHealthInsurance,W2Wages1,
                      // OtherEarned,BusinessIncome,UnearnedIncome
    const char* column;
    double tax, se;  // the slopes, in per cent
    int figures;     // whole-dollar figures of the tax after credits that move
  };
  // A head of household with one child pays tax from 10150 (the deduction
  // 5450 and two exemptions); the credit rises at 18.5% to 7750, stays at
  // 1434 to 12200 and falls at 13.21% to 23050.
  const Case cases[] = {
      {"credit rises, no tax", "H,1,N,0,4000,0,0,0", "W2Wages1", -18.5, 0, 1},
      {"credit rises, at the column's bottom", "H,1,N,0,0,0,0,0", "W2Wages1", -18.5, 0, 1},
      {"two children, young-child part", "H,2,Y,0,0,3000,0,0", "OtherEarned", -24.5, 0, 2},
      {"plateau with tax", "H,1,N,0,11175,0,0,0", "W2Wages1", 15, 0, 1},
      {"a kink: the fall starts at the middle", "H,1,N,0,12200,0,0,0", "W2Wages1", (15 + 28.21) / 2,
       0, 2},
      {"credit falls, one child", "H,1,N,0,17000,0,0,0", "W2Wages1", 28.21, 0, 2},
      {"credit falls, two children", "H,2,N,0,0,17000,0,0", "OtherEarned", 28.75, 0, 2},
      {"all three parts fall", "H,2,Y,500,17000,0,0,0", "W2Wages1", 15 + 13.75 + 3.55 + 4.25, 0, 4},
      {"unearned income: below 12200 the credit stays", "H,1,N,0,9000,0,0,2175", "UnearnedIncome",
       15, 0, 1},
      {"unearned income moves the credit's base", "H,1,N,0,9000,0,0,7000", "UnearnedIncome", 28.21,
       0, 2},
      {"single, 28% bracket", "S,0,N,0,40000,0,0,0", "W2Wages1", 28, 0, 1},
      {"single, 31% bracket at the column's top", "S,0,N,0,99999,0,0,0", "W2Wages1", 31, 0, 1},
      {"joint, 15% bracket", "M,0,N,0,0,30000,0,0", "OtherEarned", 15, 0, 1},
      {"self-employment within its wage base", "S,0,N,0,0,0,30000,0", "BusinessIncome", 28, 14.1296,
       1},
      {"self-employment past its wage base", "S,0,N,0,0,0,80000,0", "BusinessIncome", 31, 2.67815,
       1},
      {"self-employment under the credit", "H,1,N,0,0,0,17000,0", "BusinessIncome", 28.21, 14.1296,
       2},
      {"unearned income above the credit", "S,0,N,0,20000,0,0,30000", "UnearnedIncome", 28, 0, 1},
  };
  std::string input =
      "CaseId,FilingStatus,EicChildren,ChildBorn1993,ChildHealthInsurance,W2Wages1,OtherEarned,"
      "BusinessIncome,UnearnedIncome\n";
  for (const Case& c : cases) input += std::string("x,") + c.row + "\n";
  for (const char* column : {"W2Wages1", "OtherEarned", "BusinessIncome", "UnearnedIncome"}) {
    const Outcome r = Estimate({"--marginal", column}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      if (std::string(c.column) != column) continue;
      SCOPED_TRACE(c.what);
      const std::vector<std::string> cells = Split(lines[1 + i]);
      ASSERT_GE(cells.size(), 3u);
      const double tax = std::atof(cells[cells.size() - 3].c_str());
      const double se = std::atof(cells[cells.size() - 2].c_str());
      const double net = std::atof(cells[cells.size() - 1].c_str());
      // The self-employment tax is floored from a base rounded to the
      // dollar, which a 2000-dollar window moves by exactly 1847.
      const double taxBound = 0.05 * c.figures, seBound = 0.05;
      EXPECT_LT(std::abs(tax - c.tax), taxBound) << cells[cells.size() - 3];
      EXPECT_LT(std::abs(se - c.se), seBound) << cells[cells.size() - 2];
      EXPECT_LT(std::abs(net - (c.tax + c.se)), taxBound + (c.se != 0 ? seBound : 0))
          << cells[cells.size() - 1];
      // Two decimals: a dollar of the 2000-dollar window is 0.05 points.
      EXPECT_EQ(cells.back().size() - cells.back().find('.'), 3u) << cells.back();
    }
  }
}

// The input of a sweep written out by hand: each row once for each value,
// the value in `column` (added last when the row has no such column), the
// CaseId "ID" followed by ":" and the value, so that each hand row's result
// row says which it is.
std::string HandRows(const std::string& header, const std::vector<std::string>& rows,
                     const std::string& column, int32_t from, int32_t to, int32_t step) {
  const std::vector<std::string> names = Split(header);
  size_t at = 0;
  while (at < names.size() && names[at] != column) ++at;
  std::string out = header + (at == names.size() ? "," + column : "") + "\n";
  for (const std::string& row : rows) {
    for (int64_t v = from; v <= to; v += step) {
      std::vector<std::string> cells = Split(row);
      cells[0] += ":" + std::to_string(v);
      if (at == names.size())
        cells.push_back(std::to_string(v));
      else
        cells[at] = std::to_string(v);
      out += Join(cells) + "\n";
    }
  }
  return out;
}

// The hand rows' results as the sweep writes them: "ID:V,..." becomes
// "ID,V,...".
std::string AsSwept(const std::string& handOutput, const std::string& column) {
  std::string out;
  bool header = true;
  for (const std::string& line : Lines(handOutput)) {
    if (header) {
      out += "CaseId," + column + line.substr(std::string("CaseId").size()) + "\n";
      header = false;
      continue;
    }
    const size_t colon = line.find(':');
    out += line.substr(0, colon) + "," + line.substr(colon + 1) + "\n";
  }
  return out;
}

TEST(EstimateSweep, SameAsTheRowsWrittenOutByHand) {
  struct Case {
    const char* what;
    std::string header;
    std::vector<std::string> rows;
    std::string column;
    int32_t from, to, step;
    std::vector<std::string> marginal;  // --marginal and --delta, or none
  };
  const std::vector<Case> cases = {
      {"the credit over earnings, the column not in the input",
       "CaseId,FilingStatus,EicChildren,ChildBorn1993,ChildHealthInsurance",
       {"one,H,1,N,0", "two,H,2,Y,800", "none,S,0,N,0"},
       "W2Wages1",
       0,
       23100,
       350,
       {"--marginal", "W2Wages1"}},
      {"the column's own values replaced, TO off the steps",
       "CaseId,W2Wages1,BusinessIncome,W2Withheld1",
       {"a,5000,100,400", "b,99999,-2000,0"},
       "BusinessIncome",
       -99999,
       999999,
       99991,
       {"--marginal", "W2Wages1", "--delta", "7"}},
      {"a row's points over several of a thread's pieces, a piece over two rows",
       "CaseId,FilingStatus,W2Wages2",
       {"p,S,0", "q,M,30000"},
       "W2Wages1",
       0,
       99999,
       19,
       {"--marginal", "BusinessIncome"}},
      {"one point, no marginal",
       "CaseId,FilingStatus,OtherEarned",
       {"x,M,1"},
       "W2Wages2",
       42,
       42,
       5,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string hand = HandRows(c.header, c.rows, c.column, c.from, c.to, c.step);
    const Outcome plain = Estimate(c.marginal, hand);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string want = AsSwept(plain.out, c.column);
    std::string input = c.header + "\n";
    for (const std::string& row : c.rows) input += row + "\n";
    std::vector<std::string> args = c.marginal;
    args.push_back("--sweep");
    args.push_back(c.column + "=" + std::to_string(c.from) + ":" + std::to_string(c.to) + ":" +
                   std::to_string(c.step));
    for (unsigned jobs : {1u, 0u, 3u}) {
      for (size_t block : {size_t{1} << 18, size_t{5}}) {
        for (bool positioned : {true, false}) {
          const Outcome r = RunIn(args, input, jobs, block, positioned);
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(r.out, want) << jobs << " jobs, block " << block;
        }
      }
    }
  }
}

TEST(EstimateSweep, WithoutCaseIdTheValueComesFirst) {
  const Outcome plain = Estimate({}, "EicChildren,OtherEarned\n1,100\n1,300\n");
  const Outcome r = Estimate({"--sweep", "OtherEarned=100:399:200"}, "EicChildren\n1\n");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> want = Lines(plain.out), got = Lines(r.out);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "OtherEarned," + want[0]);
  EXPECT_EQ(got[1], "100," + want[1]);
  EXPECT_EQ(got[2], "300," + want[2]);
}

TEST(EstimateSweep, BadRowsAreNamedAndSkippedAsInThePlainEstimate) {
  const std::string header = "CaseId,EicChildren,W2Wages1,FilingStatus";
  const std::vector<std::string> good = {"a,1,5,S", "\"b,\"\"q\"\"\",2,7,H", "d,0,0,M"};
  const std::string input = header + "\n" + good[0] + "\nbad,3,5,S\n" + good[1] +
                            "\nshort,1\n\"line\nend\",1,5,X\n" + good[2] + "\n";
  const Outcome plain = Estimate({}, input);
  ASSERT_EQ(plain.status, 1);
  // The good rows' sweep, from the same rows alone.
  std::string goodInput = header + "\n";
  for (const std::string& row : good) goodInput += row + "\n";
  const std::vector<std::string> args = {"--sweep", "OtherWages=0:20000:1000", "--marginal",
                                         "OtherWages"};
  const Outcome want = Estimate(args, goodInput);
  ASSERT_EQ(want.status, 0);
  ASSERT_EQ(Lines(want.out).size(), 1 + 3 * 21u);
  for (unsigned jobs : {1u, 3u}) {
    for (size_t block : {size_t{1} << 18, size_t{9}}) {
      const Outcome r = RunIn(args, input, jobs, block);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, plain.err) << jobs << " jobs, block " << block;
      EXPECT_EQ(r.out, want.out) << jobs << " jobs, block " << block;
    }
  }
  // The marginal columns alone, on threads that each take their pieces.
  const Outcome marginal = Estimate({"--marginal", "W2Wages1"}, input);
  for (unsigned jobs : {3u}) {
    for (size_t block : {size_t{1} << 18, size_t{9}}) {
      const Outcome r = RunIn({"--marginal", "W2Wages1"}, input, jobs, block);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, marginal.err);
      EXPECT_EQ(r.out, marginal.out);
    }
  }
}

TEST(EstimateSweep, AFullOutputEndsALargeSweep) {
  // 100,000 points for each of two rows: the run stops soon after the
  // output fills, with any jobs.
  for (unsigned jobs : {1u, 3u}) {
    cli_test::ToolRun io;
    io.mem.input() = "CaseId,EicChildren\na,1\nb,2\n";
    io.env.FillOutput(300000);
    EstimateOptions options;
    ASSERT_EQ(
        ParseEstimateArgs({"--sweep", "W2Wages1=0:99999:1", "--marginal", "W2Wages1"}, options),
        "");
    options.jobs = jobs;
    EXPECT_EQ(RunEstimate(options, io.env), 1);
    EXPECT_EQ(io.mem.errors(), "est1040: standard output: No space left on device\n");
  }
}

TEST(EstimateResearchOptions, RefusedBeforeAnyOutput) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--marginal", "Wages"}, "takes an amount column"},
      {{"--marginal", "FilingStatus"}, "takes an amount column"},
      {{"--marginal", "EicChildren"}, "takes an amount column"},
      {{"--marginal", "ClientName"}, "takes an amount column"},
      {{"--marginal", "CaseId"}, "takes an amount column"},
      {{"--marginal", "W2Owner1"}, "takes an amount column"},
      {{"--delta", "5"}, "option '--delta' needs --marginal"},
      {{"--marginal", "W2Wages1", "--delta", "0"}, "above 0"},
      {{"--marginal", "W2Wages1", "--delta", "1.5"}, "whole number"},
      {{"--marginal", "W2Wages1", "--delta", "50000"}, "takes 1 to 49999 dollars for W2Wages1"},
      {{"--marginal", "BusinessIncome", "--delta", "550000"}, "takes 1 to 549999"},
      {{"--sweep", "W2Wages1"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "W2Wages1=0:100"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "W2Wages1=0:100:1:2"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "W2Wages1=0:1e3:1"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "Blind65Count=0:4:1"}, "takes an amount column"},
      {{"--sweep", "W2Wages1=0:100000:1"}, "within 0 to 99999"},
      {{"--sweep", "W2Wages1=-1:100:1"}, "within 0 to 99999"},
      {{"--sweep", "BusinessIncome=-100000:0:1"}, "within -99999 to 999999"},
      {{"--sweep", "W2Wages1=200:100:1"}, "FROM must not be above TO, not 200 above 100"},
      {{"--sweep", "W2Wages1=0:100:0"}, "STEP must be above 0, not 0"},
      {{"--sweep", "W2Wages1=0:100:-5"}, "STEP must be above 0, not -5"},
      {{"--marginal", "W2Wages1", "--marginal", "OtherEarned"}, "'--marginal' is given once"},
      {{"--sweep", "W2Wages1=0:9:1", "--sweep", "W2Wages1=0:9:1"}, "'--sweep' is given once"},
  };
  for (const auto& [args, why] : cases) {
    const Outcome r = Estimate(args, "W2Wages1\n1\n");
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace est
