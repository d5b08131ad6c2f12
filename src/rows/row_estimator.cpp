#include "rows/row_estimator.h"

#include "rows/research_rows.h"
#include "rows/row_inputs.h"

namespace est {

RowEstimator::RowEstimator(const RowLayout& layout, const ClientRowHandler* onRow, bool fastReader,
                           const ResearchOptions* research)
    : layout_(layout),
      onRow_(onRow),
      reader_(layout, RowReaderOptions{onRow != nullptr, fastReader}),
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
    if (!why.empty()) result.messages.push_back({row.line, why});
  }
  if (research_) research_->Finish();
  result.end = reader_.end();
  result.badRows = !result.messages.empty();
}

}  // namespace est
