#include "tools/clients_rows.h"

#include <array>
#include <vector>

#include "names/clients_file.h"
#include "names/record_append.h"
#include "platform/runtime_error.h"
#include "rows/row_reader.h"
#include "tools/cli_io.h"

namespace est {

int ReadClientsFile(std::unique_ptr<InputStream> in, const std::string& name, Env& env,
                    const ClientRowHandler& onRow) {
  std::unique_ptr<LineSource> lines = InputLines(std::move(in), name);
  long at = 0;  // the line being read, from 1
  auto sayAt = [&](long line, const std::string& text) {
    Say(env, name + ":" + std::to_string(line) + ": " + text);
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
      const HeaderResult h = ReadHeader(record, true, layout, end, messages);
      if (h == HeaderResult::kNoHeader) continue;  // an empty line before it
      if (h == HeaderResult::kRefused) {
        for (const RowMessage& m : messages) sayAt(at + m.line, m.text);
        return 2;
      }
      break;
    }
    // Every row by the general reader, which keeps the texts as written.
    RowReader reader(layout, RowReaderOptions{true, false});
    std::vector<RowMessage> messages;
    std::array<std::string, 6> identity;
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
      messages.clear();
      reader.Start(record, true, SpanEnd{});
      while (reader.Next(messages)) {
        // The identity texts as the form holds them.
        ClientRow row{reader.record(), {}, {}, at + reader.row().line};
        for (size_t i = 0; i < layout.columns.size(); ++i) {
          const InputColumn& col = layout.columns[i];
          if (col.kind == InputKind::kText)
            row.identity[col.field] = identity[col.field] = FormText(reader.text(i));
          if (col.kind == InputKind::kCaseId) row.caseId = reader.text(i);
        }
        const std::string why = onRow(row);
        if (!why.empty()) messages.push_back({reader.row().line, why});
      }
      for (const RowMessage& m : messages) sayAt(at + m.line, m.text);
      bad = bad || !messages.empty();
    }
  } catch (const RuntimeError& e) {
    Say(env, e.detail());
    return 1;
  }
  return bad ? 1 : 0;
}

}  // namespace est
