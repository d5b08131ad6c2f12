#include "tools/clients_rows.h"

#include <array>
#include <vector>

#include "names/clients_file.h"
#include "names/record_append.h"
#include "platform/runtime_error.h"
#include "tools/cli_io.h"

namespace est {

int ReadClientsFile(std::unique_ptr<InputStream> in, const std::string& name, Env& env,
                    const ClientRowHandler& onRow) {
  std::unique_ptr<LineSource> lines = InputLines(std::move(in), name);
  long at = 0;  // the line being read, from 1
  auto sayAt = [&](long line, const std::string& text) {
    Say(env, name + ":" + std::to_string(line) + ": " + text);
  };
  const ClientRowHandler inForm = [&onRow](const ClientRow& row) {
    std::array<std::string, 6> texts;
    ClientRow form{row.inputs, {}, row.caseId, row.line};
    for (size_t k = 1; k < texts.size(); ++k) {
      texts[k] = FormText(row.identity[k]);
      form.identity[k] = texts[k];
    }
    return onRow(form);
  };
  std::string_view line;
  bool cut = false;
  std::string record;
  bool bad = false;
  try {
    RowLayout layout;
    for (;;) {
      if (!lines->ReadLineView(line, cut)) return 0;
      ++at;
      if (cut) {
        sayAt(at, "header longer than " + std::to_string(kRecordBound) + " bytes");
        return 2;
      }
      record.assign(line).push_back('\n');
      SpanEnd end;
      std::vector<RowMessage> messages;
      // Another version's columns are read past: the rows keep every value
      // this program knows.
      const HeaderResult h = ReadHeader(record, true, layout, end, messages, true);
      if (h == HeaderResult::kNoHeader) continue;  // an empty line before it
      if (h == HeaderResult::kRefused) {
        for (const RowMessage& m : messages) sayAt(at + m.line, m.text);
        return 2;
      }
      break;
    }
    RowEstimator rows(layout, &inForm);
    SpanResult result;
    while (lines->ReadLineView(line, cut)) {
      ++at;
      if (cut) {
        sayAt(at, "record too long");
        bad = true;
        continue;
      }
      // A quote that the line leaves open would end only at a later line.
      if (LeavesQuoteOpen(line)) {
        sayAt(at, "quoted value not closed before the end of the line");
        bad = true;
        continue;
      }
      record.assign(line).push_back('\n');
      rows.Run(record, true, SpanEnd{}, result, at - 1);
      for (const RowMessage& m : result.messages) sayAt(at + m.line, m.text);
      bad = bad || result.badRows;
    }
  } catch (const RuntimeError& e) {
    Say(env, e.detail());
    return 1;
  }
  return bad ? 1 : 0;
}

}  // namespace est
