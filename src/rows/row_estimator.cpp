#include "rows/row_estimator.h"

#include <algorithm>

#include "estimate/estimate.h"
#include "rows/research_rows.h"

namespace est {

void EstimateRowInputs(ClientRecord& rec) {
  using namespace field;
  // Each claimed line through the line rule, as the Schedule A page takes
  // it; the pass then recomputes the floored lines and the totals. With the
  // results cleared the total income is 0, at which the rule allows each
  // claim as it stands; a line without a column claims 0, and so allows 0.
  rec.results = EstimateResults{};
  std::copy(rec.fieldValue.begin() + kFirstScheduleA, rec.fieldValue.begin() + kLastScheduleA + 1,
            rec.allowable.begin() + kFirstScheduleA);
  ComputeEstimate(rec);
}

RowEstimator::RowEstimator(const RowLayout& layout, const ClientRowHandler* onRow, bool fastReader,
                           const ResearchOptions* research, bool roundCents)
    : layout_(layout),
      onRow_(onRow),
      reader_(layout, RowReaderOptions{onRow != nullptr, fastReader, roundCents}),
      writer_(layout.hasCaseId) {
  if (research && research->active() && !onRow)
    research_ = std::make_unique<ResearchRows>(*research, layout.hasCaseId);
}
RowEstimator::~RowEstimator() = default;

void RowEstimator::Run(std::string_view data, bool inputEnded, const SpanEnd& start,
                       SpanResult& result, long firstLine) {
  result.messages.clear();
  result.out.clear();
  reader_.Start(data, inputEnded, start);
  while (reader_.Next(result.messages)) {
    const InputRow& row = reader_.row();
    ClientRecord& rec = reader_.record();
    if (research_) {
      research_->PutRows(result.out, row, rec);
      continue;
    }
    if (!onRow_) {
      EstimateRowInputs(rec);
      writer_.PutRow(result.out, row, rec);
      continue;
    }
    // The good row given to the handler, in place of its estimate.
    ClientRow client{rec, {}, {}, firstLine + row.line + 1};
    for (size_t i = 0; i < layout_.columns.size(); ++i) {
      const InputColumn& col = layout_.columns[i];
      if (col.kind == InputKind::kText) client.identity[col.field] = reader_.text(i);
      if (col.kind == InputKind::kCaseId) client.caseId = reader_.text(i);
    }
    const std::string why = (*onRow_)(client);
    if (!why.empty()) result.messages.push_back({row.line, CaseIdLead(client.caseId, false) + why});
  }
  if (research_) research_->Finish();
  result.end = reader_.end();
  result.rounded = reader_.rounded();
  result.badRows = !result.messages.empty();
}

}  // namespace est
