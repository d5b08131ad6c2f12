#include "names/names.h"
#include "names/names_file.h"

namespace est {

void SaveNameRecord(Env& env, const ClientRecord& rec) {
  const std::string date = DateText(env.Today());
  const std::string line =
      RecordLine({rec.rememberedText[field::ClientName], rec.rememberedText[field::ClientAddress],
                  rec.rememberedText[field::ClientCityStateZip],
                  rec.rememberedText[field::ClientPhone], rec.rememberedText[field::ClientSsn],
                  rec.results.TotalIncome, rec.results.NetBalance, date});
  // One write on a descriptor opened for appending: a record is never torn or
  // interleaved with another, and a failed write leaves the file as it was.
  env.AppendRecord(kNamesFileName, line);
}

}  // namespace est
