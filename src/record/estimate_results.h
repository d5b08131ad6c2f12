// The named results of one estimate pass, held in the client record. They
// start at zero and are only ever overwritten by a pass.
#pragma once
#include <cstdint>

namespace est {

struct EstimateResults {
  int32_t TotalEarnedIncome = 0;
  int32_t TaxpayerEarned = 0;
  int32_t SpouseEarned = 0;
  int32_t TotalTaxPaid = 0;
  int32_t TotalIncome = 0;
  int16_t EicBase = 0;
  int16_t EicBasic = 0;
  int16_t EicYoungChild = 0;
  int16_t EicHealth = 0;
  int32_t EarnedIncomeCredit = 0;
  int32_t CareExpenses = 0;
  int32_t CareEarnedIncome = 0;
  float CareRate = 0.0f;
  int32_t CareCredit = 0;
  int16_t ExemptionTotal = 0;
  int32_t StandardDeduction = 0;
  int32_t Deduction = 0;
  int32_t DeductionPlusExemptions = 0;
  int32_t TaxableIncome = 0;
  int32_t SeBase = 0;
  int32_t SelfEmploymentTax = 0;
  int32_t TotalTaxDue = 0;
  int32_t Refund = 0;
  int32_t BalanceDue = 0;
  int32_t NetBalance = 0;
  float WithholdingRate = 0.0f;
  // Part of the 2% floor that unreimbursed employee expenses left. Held in
  // 32 bits: at the top of the field limits the floor passes 32767.
  int32_t FloorLeft = 0;
};

}  // namespace est
