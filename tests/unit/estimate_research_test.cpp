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

TEST(MarginalRate, ExactQuotientToTwoDecimalsHalvesToEven) {
  struct Case {
    int64_t difference;
    int32_t delta;
    const char* text;
  };
  const Case cases[] = {
      {28, 100, "28.00"},    {-2106, 10000, "-21.06"},
      {0, 100, "0.00"},      {1, 3, "33.33"},
      {2, 3, "66.67"},       {-2, 3, "-66.67"},
      {1, 20000, "0.00"},    {3, 20000, "0.02"},
      {5, 20000, "0.02"},    {7, 20000, "0.04"},
      {-1, 20000, "0.00"},   {-3, 20000, "-0.02"},
      {-1, 100000, "-0.00"}, {1500000, 1, "150000000.00"},
      {-13, 100, "-13.00"},
  };
  for (const Case& c : cases) {
    char text[40];
    const std::string got(text, PutMarginalRate(text, c.difference, c.delta));
    // -0.001 rounds to 0: no sign for it.
    EXPECT_EQ(got, std::string(c.text) == "-0.00" ? "0.00" : c.text)
        << c.difference << " / " << c.delta;
  }
}

// Households at the steps of the credit, the care credit, the deduction,
// the brackets and the self-employment tax, each with the amount raised.
const char* const kHeader =
    "CaseId,FilingStatus,EicChildren,ChildBorn1993,ChildHealthInsurance,CareDependents,"
    "DependentCarePaid,W2Wages1,W2Wages2,W2Owner2,BusinessIncome,GainInterestDividends,"
    "MortgageInterest";

struct MarginalCase {
  const char* what;
  const char* row;  // the values of kHeader
  const char* column;
  int32_t delta;
  bool downward;  // the raise would pass the column's limit
};

const MarginalCase kMarginalCases[] = {
    {"credit rises into its plateau", "a,S,1,N,0,0,0,7700,0,T,0,0,0", "W2Wages1", 100, false},
    {"plateau into the fall, two children", "b,H,2,N,0,0,0,12150,0,T,0,0,0", "W2Wages1", 100,
     false},
    {"fall with the young-child and health parts", "c,H,2,Y,500,0,0,18000,0,T,0,0,0", "W2Wages1",
     100, false},
    {"the credit's income limit", "d,S,1,N,0,0,0,23000,0,T,0,0,0", "W2Wages1", 100, false},
    {"interest moves the credit's base", "e,S,1,N,0,0,0,10000,0,T,0,2150,0",
     "GainInterestDividends", 100, false},
    {"the care rate steps", "f,M,0,N,0,1,3000,30000,9950,S,0,0,0", "W2Wages2", 100, false},
    {"tax begins past the deduction", "g,S,0,N,0,0,0,6000,0,T,0,0,0", "W2Wages1", 100, false},
    {"itemized passes the standard", "h,S,0,N,0,0,0,40000,0,T,0,0,3650", "MortgageInterest", 100,
     false},
    {"single 15% into 28%", "i,S,0,N,0,0,0,28100,0,T,0,0,0", "W2Wages1", 100, false},
    {"joint 28% into 31%", "j,M,0,N,0,0,0,99999,0,T,0,0,0", "W2Wages2", 3, false},
    {"self-employment tax begins", "k,S,0,N,0,0,0,0,0,T,400,0,0", "BusinessIncome", 50, false},
    {"self-employment tax past its wage base", "l,S,0,N,0,0,0,0,0,T,62300,0,0", "BusinessIncome",
     100, false},
    {"a business loss", "m,S,1,N,0,0,0,9000,0,T,-3000,0,0", "BusinessIncome", 7, false},
    {"downward at the amount's limit", "n,S,0,N,0,0,0,99950,0,T,0,0,0", "W2Wages1", 100, true},
    {"downward at the business limit", "o,H,0,N,0,0,0,0,0,T,999999,0,0", "BusinessIncome", 9, true},
    {"just within the limit goes up", "p,S,0,N,0,0,0,99899,0,T,0,0,0", "W2Wages1", 100, false},
};

TEST(EstimateMarginal, EachRateIsTheDifferenceOfTwoPlainEstimates) {
  const std::vector<std::string> names = Split(kHeader);
  for (const MarginalCase& c : kMarginalCases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> base = Split(c.row);
    size_t at = 0;
    while (at < names.size() && names[at] != c.column) ++at;
    ASSERT_LT(at, names.size());
    std::vector<std::string> moved = base;
    moved[at] = std::to_string(std::atol(base[at].c_str()) + (c.downward ? -c.delta : c.delta));
    std::map<std::string, long> here = PlainResults(kHeader, c.row);
    std::map<std::string, long> there = PlainResults(kHeader, Join(moved));
    if (c.downward) std::swap(here, there);  // from the lower value up
    const auto rate = [&](long difference) {
      // The quotients here are never a half hundredth, where %.2f of a
      // double could round the other way.
      EXPECT_NE(std::abs(difference * 10000 % c.delta) * 2, c.delta);
      char text[40];
      std::snprintf(text, sizeof text, "%.2f", 100.0 * static_cast<double>(difference) / c.delta);
      return std::string(text) == "-0.00" ? std::string("0.00") : std::string(text);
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

TEST(EstimateMarginal, TheRatesOfTheCreditsRangesHaveTheirSigns) {
  // One child: the credit's rise, below the deduction and exemption (a
  // negative rate), its plateau (the 15% bracket alone) and its fall (the
  // bracket and the credit's 13.21% together).
  const std::string input =
      "CaseId,EicChildren,W2Wages1\nrise,1,3000\nplateau,1,9000\nfall,1,15000\n";
  const Outcome r = Estimate({"--marginal", "W2Wages1"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].ends_with(",-18.00,0.00,-18.00")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(",15.00,0.00,15.00")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with(",29.00,0.00,29.00")) << lines[3];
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
      {{"--marginal", "W2Wages1", "--delta", "50001"}, "takes 1 to 50000 dollars for W2Wages1"},
      {{"--marginal", "BusinessIncome", "--delta", "550000"}, "takes 1 to 549999"},
      {{"--sweep", "W2Wages1"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "W2Wages1=0:100"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "W2Wages1=0:100:1:2"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "W2Wages1=0:1e3:1"}, "takes COLUMN=FROM:TO:STEP"},
      {{"--sweep", "Blind65Count=0:4:1"}, "takes an amount column"},
      {{"--sweep", "W2Wages1=0:100000:1"}, "within 0 to 99999"},
      {{"--sweep", "W2Wages1=-1:100:1"}, "within 0 to 99999"},
      {{"--sweep", "BusinessIncome=-100000:0:1"}, "within -99999 to 999999"},
      {{"--sweep", "W2Wages1=200:100:1"}, "FROM is above TO"},
      {{"--sweep", "W2Wages1=0:100:0"}, "STEP is above 0"},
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
