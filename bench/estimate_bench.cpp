// Speed of the engine alone on one core, reported with no verdict: a rate
// on a shared host swings with the neighbours' load. The batch command is
// judged on realistic files, against its floor, by bench/estimate_cli.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "estimate/estimate.h"

namespace {

using namespace est;
using namespace est::field;

// A spread of clients like a preparer's season: mostly one or two W-2s,
// some business income or loss, credits and itemized claims now and then.
struct Client {
  char status;
  int32_t wages1, withheld1, wages2, withheld2, business, interest, estimated;
  char owner2;
  int dependents, eicChildren, careDependents;
  char born;
  int32_t care, medical, stateTaxes, realEstate, mortgage, charity;
};

std::vector<Client> Clients(size_t n) {
  std::mt19937 rng(1993);
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  auto sometimes = [&](int percent, int32_t lo, int32_t hi) {
    return pick(1, 100) <= percent ? pick(lo, hi) : 0;
  };
  std::vector<Client> clients;
  clients.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Client c{};
    c.status = "SSMMMPHQ"[pick(0, 7)];
    c.wages1 = pick(0, 99999);
    c.withheld1 = c.wages1 * pick(0, 25) / 100;
    c.wages2 = sometimes(40, 0, 60000);
    c.withheld2 = c.wages2 * pick(0, 25) / 100;
    c.owner2 = pick(0, 1) ? 'S' : 'T';
    c.business = sometimes(20, -20000, 150000);
    c.interest = sometimes(50, 0, 5000);
    c.estimated = sometimes(10, 0, 10000);
    c.dependents = pick(0, 5);
    c.eicChildren = pick(0, 2);
    c.careDependents = pick(0, 2);
    c.born = pick(0, 9) == 0 ? 'Y' : 'N';
    c.care = sometimes(20, 0, 6000);
    c.medical = sometimes(30, 0, 8000);
    c.stateTaxes = sometimes(50, 0, 6000);
    c.realEstate = sometimes(40, 0, 5000);
    c.mortgage = sometimes(35, 0, 15000);
    c.charity = sometimes(40, 0, 3000);
    clients.push_back(c);
  }
  return clients;
}

ClientRecord RecordOf(const Client& c) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.fieldText[FilingStatus] = std::string(1, c.status);
  rec.fieldText[W2Owner2] = std::string(1, c.owner2);
  rec.fieldText[ChildBorn1993] = std::string(1, c.born);
  auto& v = rec.fieldValue;
  v[W2Wages1] = c.wages1;
  v[W2Withheld1] = c.withheld1;
  v[W2Wages2] = c.wages2;
  v[W2Withheld2] = c.withheld2;
  v[BusinessIncome] = c.business;
  v[GainInterestDividends] = c.interest;
  v[EstimatedTaxPaid] = c.estimated;
  v[TotalDependents] = c.dependents;
  v[EicChildren] = c.eicChildren;
  v[CareDependents] = c.careDependents;
  v[DependentCarePaid] = c.care;
  v[MedicalExpenses] = c.medical;
  v[StateLocalTaxes] = c.stateTaxes;
  v[RealEstateTaxes] = c.realEstate;
  v[MortgageInterest] = c.mortgage;
  v[CharitableContributions] = c.charity;
  for (int line = 1; line <= 11; ++line) ApplyScheduleALine(rec, line);
  return rec;
}

// 64 different clients in turn: varied paths through the pass, on records
// that stay in cache as the one record of the program or the batch does.
constexpr size_t kTurn = 64;

std::vector<ClientRecord> Turn() {
  std::vector<ClientRecord> records;
  for (const Client& c : Clients(kTurn)) records.push_back(RecordOf(c));
  return records;
}

// The estimate of client i of the turn, kept from the optimiser.
inline void EstimateOne(std::vector<ClientRecord>& turn, size_t i) {
  ClientRecord& rec = turn[i & (kTurn - 1)];
  ComputeEstimate(rec);
  benchmark::DoNotOptimize(rec.results);
}

void BM_ComputeEstimate(benchmark::State& state) {
  std::vector<ClientRecord> records = Turn();
  size_t i = 0;
  for (auto _ : state) EstimateOne(records, i++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeEstimate);

// A fixed number of the same estimates and nothing else, for bench/engine.sh
// to time on each CPU when it chooses the one to pin the benchmark to (the
// library's runs last a fixed time, which a wall clock cannot rank CPUs by).
void Trial() {
  std::vector<ClientRecord> records = Turn();
  for (size_t i = 0; i < 2000000; ++i) EstimateOne(records, i);
}

// Collects the rate of every repetition so that the run ends with a
// verdict on their median (the best one would flatter a busy machine). When
// only the aggregates are reported, their median row is the figure.
class VerdictReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: bench/engine.sh reads the verdict line.
  VerdictReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it == run.counters.end()) continue;
      const double rate = static_cast<double>(it->second);
      if (run.run_type != Run::RT_Aggregate)
        rates.push_back(rate);
      else if (run.aggregate_name == "median")
        median = rate;
    }
  }
  double Median() {
    if (median > 0 || rates.empty()) return median;
    std::sort(rates.begin(), rates.end());
    const size_t n = rates.size();
    return n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
  }

 private:
  std::vector<double> rates;
  double median = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--trial") {
    Trial();
    return 0;
  }
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (char* a : args) repetitionsGiven |= std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  char repetitions[] = "--benchmark_repetitions=5";
  if (!repetitionsGiven) args.push_back(repetitions);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  VerdictReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("engine: %.2f million estimates a second, the median\n", reporter.Median() / 1e6);
  return 0;
}
