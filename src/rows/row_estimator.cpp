#include "rows/row_estimator.h"

#include "rows/research_rows.h"

namespace est {

RowEstimator::RowEstimator(const RowLayout& layout, bool fastReader,
                           const ResearchOptions* research)
    : reader_(layout, RowReaderOptions{false, fastReader}), writer_(layout.hasCaseId) {
  if (research && research->active())
    research_ = std::make_unique<ResearchRows>(*research, layout.hasCaseId);
}
RowEstimator::~RowEstimator() = default;

void RowEstimator::Run(std::string_view data, bool inputEnded, const SpanEnd& start,
                       SpanResult& result) {
  result.messages.clear();
  result.out.clear();
  reader_.Start(data, inputEnded, start);
  while (reader_.Next(result.messages)) {
    ClientRecord& rec = reader_.record();
    if (research_) {
      research_->PutRows(result.out, reader_.row(), rec);
    } else {
      EstimateRowInputs(rec);
      writer_.PutRow(result.out, reader_.row(), rec);
    }
  }
  if (research_) research_->Finish();
  result.end = reader_.end();
  result.badRows = !result.messages.empty();
}

}  // namespace est
