#include "names/clients_file.h"
#include "names/names.h"
#include "names/names_file.h"
#include "names/record_append.h"

namespace est {

std::string NamesLine(const ClientRecord& rec, const Date& date) {
  return RecordLine({rec.rememberedText[field::ClientName],
                     rec.rememberedText[field::ClientAddress],
                     rec.rememberedText[field::ClientCityStateZip],
                     rec.rememberedText[field::ClientPhone], rec.rememberedText[field::ClientSsn],
                     rec.results.TotalIncome, rec.results.NetBalance, DateText(date)});
}

void SaveNameRecord(Env& env, const ClientRecord& rec) {
  AppendRecord(env, kNamesFileName, NamesLine(rec, env.Today()));
}

void SaveClient(Env& env, const ClientRecord& rec, unsigned save) {
  const DateTime now = env.Now();
  const std::string line = NamesLine(rec, now.date);
  // The whole client, for opening it again; the names record stays as it
  // always was. The names file comes first, in every copy of the program:
  // the order its locks are taken in.
  const std::string caseId = CaseIdText(now, env.CopyId(), save);
  const std::string row = ClientsRow(rec, caseId);
  // A clients file of another version takes the row in its own columns;
  // one that lacks a column of the row is continued in the next file.
  AppendRules clients{ClientsHeader(), true};
  clients.recast = [&rec, &caseId](std::string_view firstLine) {
    return ClientsRowUnder(rec, caseId, firstLine);
  };
  clients.continuedIn = ClientsFileContinuedIn;
  AppendRecords(env, {PendingRecord{kNamesFileName, line, {}},
                      PendingRecord{kClientsFileName, row, std::move(clients)}});
}

}  // namespace est
