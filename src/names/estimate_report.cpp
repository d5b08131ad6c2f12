#include "names/estimate_report.h"

#include <string>

#include "estimate/tax_law.h"
#include "names/names.h"
#include "names/names_reports.h"
#include "platform/config_files.h"

namespace est {

PreparerLines ReadPreparerLines(Env& env) {
  std::string path;
  std::unique_ptr<LineSource> source = OpenConfigFile(env, kCustomMessageFile, &path);
  return ReadPreparerLines(*source, path);
}

PreparerLines ReadPreparerLines(LineSource& source, const std::string& name) {
  PreparerLines lines;
  for (std::string& line : lines) {
    if (!source.ReadLine(line))
      throw RuntimeError(errnum::kInputPastEnd, name + " has fewer than three lines");
  }
  return lines;
}

std::string_view DeductionNote(const ClientRecord& rec) {
  return rec.allowable[field::TotalAllowable] >= rec.results.StandardDeduction ? "Using ITEMIZED"
                                                                               : "Using STANDARD ";
}

namespace {

// The year the law's table is for, as the title names it.
std::string_view TaxYearText() {
  static const std::string kText = std::to_string(kTaxLaw1993.year);
  return kText;
}

}  // namespace

void WriteEstimateReport(const ClientRecord& rec, const PreparerLines& preparer,
                         OutputChannel& out) {
  using namespace field;
  const auto& v = rec.fieldValue;
  const auto& a = rec.allowable;
  const EstimateResults& r = rec.results;
  auto line = [&](std::string_view text) {
    out.Text(text);
    out.LineEnd();
  };
  auto pictureLine = [&](std::string_view picture, std::initializer_list<PictureValue> values) {
    out.Picture(picture, values);
    out.LineEnd();
  };

  out.Text("          Tenmarck's  ");
  out.Text(TaxYearText());
  line(" Federal 1040 ORROWEN");
  out.LineEnd();
  out.LineEnd();

  // Lines 4 to 8: identity on the left, filing data from column 35.
  auto identity = [&](int k) {
    out.Text("    ");
    out.Text(rec.identityCopy[k]);
  };
  identity(1);
  out.TabTo(35);
  out.Text("                      Filing Status: ");
  out.Text(rec.statusText);
  out.LineEnd();
  const struct {
    int identity;
    std::string_view label;
    int count;
  } counted[] = {
      {2, "                         Dependents: ", TotalDependents},
      {3, "       Dependents qualified for EIC: ", EicChildren},
      {4, "  Extra Exemptions for Blind or 65+: ", Blind65Count},
  };
  for (const auto& c : counted) {
    identity(c.identity);
    out.TabTo(35);
    out.Text(c.label);
    out.Number(v[c.count]);
    out.LineEnd();
  }
  identity(5);
  out.LineEnd();
  out.LineEnd();

  line("     ITEMIZED DEDUCTIONS SUMMARY ");
  line("     ---------------------------------------------------------- ");
  line("     Item             Amount Claimed     Allowable");
  line("     -----           ---------------     ---------");
  const std::string_view items[] = {
      "    Medical             ", "    State & Local Tax   ", "    Real Estate Tax     ",
      "    Other Tax           ", "    Mortgage Int & Pts  ", "    Charitable Contribs ",
      "    Casualty & Theft    ", "    Moving Expense      ", "    Unreim Employee Exp ",
      "    Other Exp (2% flr)  ", "    Misc Expenses       ",
  };
  for (int k = MedicalExpenses; k <= MiscDeductions; ++k) {
    out.Text(items[k - MedicalExpenses]);
    out.Picture("##,###.##", {v[k]});
    if (k == CharitableContributions) {
      out.Picture("       ##,###.##          Deduction", {a[k]});
    } else {
      out.Picture("       ##,###.##", {a[k]});
    }
    if (k == MortgageInterest) {
      out.TabTo(56);
      out.Text(DeductionNote(rec));
    }
    out.LineEnd();
  }
  pictureLine("    Child/Dependent Care Credit          #,###.##", {r.CareCredit});
  out.LineEnd();

  line("      WAGES & EARNINGS SUMMARY");
  line("      ---------------------------------------------------------");
  line("                     Total Earnings     Tax Withheld");
  pictureLine("    W-2 No.1           ###,###.##      ###,###.##", {v[W2Wages1], v[W2Withheld1]});
  pictureLine("    W-2 No.2           ###,###.##      ###,###.##", {v[W2Wages2], v[W2Withheld2]});
  pictureLine("    W-2 No.3           ###,###.##      ###,###.##", {v[W2Wages3], v[W2Withheld3]});
  pictureLine("    W-2 No.4           ###,###.##      ###,###.##", {v[W2Wages4], v[W2Withheld4]});
  pictureLine("    Other Wages        ###,###.##      ###,###.##",
              {v[OtherWages], v[OtherWagesWithheld]});
  pictureLine("    Business Income    ###,###.##      ###,###.##",
              {v[BusinessIncome], v[BusinessWithheld]});
  pictureLine("    Other Income       ###,###.##      ###,###.##",
              {v[OtherEarned], v[OtherEarnedWithheld]});
  pictureLine("    Unemployment       ###,###.##", {v[UnearnedIncome]});
  pictureLine("    Interest/Div       ###,###.##      ###,###.##",
              {v[GainInterestDividends], v[GainInterestWithheld]});
  pictureLine("    IRA Distrib.       ###,###.##      ###,###.##",
              {v[IraDistributions], v[IraWithheld]});
  pictureLine("    Est. Payments                      ###,###.##", {v[EstimatedTaxPaid]});
  out.LineEnd();
  pictureLine("                                          Earned Income Credit   #,###.##",
              {r.EarnedIncomeCredit});
  out.LineEnd();
  pictureLine(" Total Income                ###,###.##      Total Tax WH/Paid ###,###.##",
              {r.TotalIncome, r.TotalTaxPaid});
  pictureLine(" Taxable Income              ###,###.##    Self-Employment Tax ###,###.##",
              {r.TaxableIncome, r.SelfEmploymentTax});
  pictureLine("                                                 Total Tax Due ###,###.##",
              {r.TotalTaxDue});
  out.LineEnd();
  pictureLine("                                                   BALANCE DUE ###,###.##",
              {r.BalanceDue});
  pictureLine("                                                        REFUND ###,###.##",
              {r.Refund});
  out.LineEnd();
  line("This is an ESTIMATE! Actual tax calculations will depend on additional factors");
  line("Caution:   This estimate does NOT reflect limits on deductions for high incomes");
  out.LineEnd();
  for (const std::string& text : preparer) line(text);
  out.LineEnd();
  out.LineEnd();
  out.FormFeedLine();
}

void PrintEstimateReport(Env& env, const ClientRecord& rec,
                         const OutputChannel::StepFaultHandler& onPrinterFault) {
  // The message file is read whole before the printer is touched, so a
  // missing or short file prints nothing.
  const PreparerLines preparer = ReadPreparerLines(env);
  std::unique_ptr<ByteSink> printer = env.OpenPrinter();
  OutputChannel out(*printer, OutputChannel::Kind::kPrinter);
  if (onPrinterFault) out.SetStepFaultHandler(onPrinterFault);
  WriteEstimateReport(rec, preparer, out);
  FinishJob(out, *printer, onPrinterFault);
}

}  // namespace est
