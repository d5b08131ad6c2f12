// Helpers shared by the names tests: clients with given identity texts and
// results, and names files built from saved records.
#pragma once
#include <string>
#include <vector>

#include "names/names.h"
#include "names/names_file.h"
#include "names/names_reports.h"
#include "platform/scripted/scripted_system.h"
#include "record/client_record.h"

namespace est::names_test {

// The five remembered identity texts (as the form holds them) and the two
// results that a save writes.
struct Client {
  std::string name, address, cityStateZip, phone, ssn;
  int32_t totalIncome = 0;
  int32_t netBalance = 0;
};

inline ClientRecord RecordOf(const Client& c) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.rememberedText[field::ClientName] = c.name;
  rec.rememberedText[field::ClientAddress] = c.address;
  rec.rememberedText[field::ClientCityStateZip] = c.cityStateZip;
  rec.rememberedText[field::ClientPhone] = c.phone;
  rec.rememberedText[field::ClientSsn] = c.ssn;
  rec.results.TotalIncome = c.totalIncome;
  rec.results.NetBalance = c.netBalance;
  return rec;
}

// A text padded with blanks to `width`, as the form's templates leave it.
inline std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A client typed through the form: texts at their full widths.
inline Client Typed(std::string name, std::string address, std::string csz, std::string phone,
                    std::string ssn, int32_t income, int32_t balance) {
  return Client{Pad(std::move(name), 25),
                Pad(std::move(address), 25),
                Pad(std::move(csz), 25),
                Pad(std::move(phone), 14),
                Pad(std::move(ssn), 11),
                income,
                balance};
}

// Saves each client in turn into the platform's "taxnames.dat".
inline void SaveAll(Env& env, const std::vector<Client>& clients) {
  for (const Client& c : clients) SaveNameRecord(env, RecordOf(c));
}

// Lines joined with CR LF, each one ended.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Output captured from one of the writers over a names file held in memory.
template <typename Writer>
std::string WriteOver(const std::string& namesFile, Writer writer,
                      OutputChannel::Kind kind = OutputChannel::Kind::kFile) {
  ScriptedSystem p;
  p.mem.files()["in"] = namesFile;
  auto source = p.env.OpenRead("in");
  NamesReader names(*source);
  auto sink = p.env.OpenWrite("out");
  OutputChannel out(*sink, kind);
  writer(names, out);
  FinishJob(out, *sink, nullptr);
  return p.mem.files()["out"];
}

}  // namespace est::names_test
