// One client keyed through the whole form as an operator would: every main
// form field visited in order (typed or passed with Enter), the filing
// status and counters stepped, the Schedule A lines typed on their page.
// The clients-file, open and print tests all start from it.
#pragma once
#include <map>
#include <string>

#include "app_harness.h"

namespace est::apptest {

struct KeyedClient {
  std::map<int, std::string> typed;  // field number -> the characters typed
  int filingSteps = 0;               // F1 presses from "S"
  int dependents = 0, eicChildren = 0, careDependents = 0;
};

inline KeyedClient KnownClient() {
  using namespace field;
  KeyedClient c;
  c.typed = {{ClientName, "smith, john"},
             {ClientAddress, "12 elm st"},
             {ClientCityStateZip, "springfield, il 62701"},
             {ClientPhone, "5551234567"},
             {ClientSsn, "123456789"},
             {Blind65Count, "1"},
             {W2Wages1, "18000"},
             {W2Withheld1, "2100"},
             {W2Wages2, "9500"},
             {W2Withheld2, "800"},
             {W2Owner2, "s"},
             {BusinessIncome, "-1500"},
             {BusinessOwner, "s"},
             {UnearnedIncome, "1200"},
             {GainInterestDividends, "350"},
             {EstimatedTaxPaid, "500"},
             {ChildBorn1993, "y"},
             {ChildHealthInsurance, "300"},
             {DependentCarePaid, "2000"},
             {MedicalExpenses, "4000"},
             {StateLocalTaxes, "1500"},
             {RealEstateTaxes, "2200"},
             {MortgageInterest, "6000"},
             {CharitableContributions, "900"},
             {UnreimbursedEmployee, "700"},
             {OtherTwoPercentExpenses, "400"}};
  c.filingSteps = 1;  // MF/Joint
  c.dependents = 3;
  c.eicChildren = 2;
  c.careDependents = 1;
  return c;
}

// Keys the client from a fresh form; the editor ends on field 1.
inline void KeyClient(AppRun& r, const KeyedClient& c) {
  for (int k = 1; k <= field::kLastMainField; ++k) {
    if (!IsEditedMainField(k)) continue;
    auto it = c.typed.find(k);
    if (it != c.typed.end()) r.Type(it->second);
    r.Keys({kEnter});
  }
  for (int i = 0; i < c.filingSteps; ++i) r.Keys({Fn(1)});
  for (int i = 0; i < c.dependents; ++i) r.Keys({Fn(2)});
  for (int i = 0; i < c.eicChildren; ++i) r.Keys({Fn(3)});
  for (int i = 0; i < c.careDependents; ++i) r.Keys({Fn(4)});
  r.Keys({Fn(5)});
  for (int k = field::kFirstScheduleA; k <= field::kLastScheduleA; ++k) {
    auto it = c.typed.find(k);
    if (it != c.typed.end()) r.Type(it->second);
    r.Keys({kEnter});
  }
  r.Keys({Fn(5)});
}

}  // namespace est::apptest
