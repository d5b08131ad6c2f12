// A client saved with F10 and opened again: the form after `open` equals the
// form the operator left, cell for cell and colour for colour, with every
// text and remembered text; `open` by number and by name, the newest of two
// rows, no match, bad rows; `open --list`; `print` against F7; and the round
// trip through `est1040 estimate`.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "../unit/cli_test_support.h"
#include "known_client.h"
#include "names/clients_file.h"
#include "record/field_edit.h"
#include "tools/clients_cli.h"
#include "tools/estimate_cli.h"

namespace est::apptest {
namespace {

using cli_test::ToolRun;

// What the program showed and held at the last key wait.
struct Seen {
  TextScreen::Page page{};
  int row = 0, col = 0;
  ClientRecord rec;
  std::string saved;    // taxclients.csv
  std::string names;    // taxnames.dat
  std::string printed;  // the printer's bytes
};

constexpr const char* kMessage = "Prepared by A. Preparer\r\nCall us\r\nThank you\r\n";

Seen SeenIn(AppRun& r) {
  return {r.screen().pageCells(0),
          r.now().row,
          r.now().col,
          r.rec(),
          r.mem.files()["taxclients.csv"],
          r.mem.files()["taxnames.dat"],
          r.mem.printed()};
}

// How the form stood when the operator began to key the client.
enum class Before {
  kStartUp,
  kF6,  // every identity field erased: 25 blanks each
  kF9,  // another client keyed, then a new record: 26 blanks each
};

// Keys that leave the form as `before` says, the editor on field 1.
void Prepare(AppRun& r, Before before) {
  switch (before) {
    case Before::kStartUp:
      break;
    case Before::kF6:
      r.TabTo(field::ClientSsn);
      for (int k = field::ClientSsn; k > field::ClientName; --k) r.Keys({Fn(6), kUp});
      r.Keys({Fn(6)});
      break;
    case Before::kF9:
      KeyClient(r, KnownClient());
      r.Keys({Fn(9)});
      break;
  }
}

// Keys the client, then `after` (F10 at least, to save it).
Seen KeyedByHand(const KeyedClient& c, std::initializer_list<Key> after = {Fn(10)},
                 Before before = Before::kStartUp) {
  AppRun r;
  r.mem.files()["custom.msg"] = kMessage;
  Prepare(r, before);
  KeyClient(r, c);
  r.Keys(after);
  EXPECT_TRUE(r.Run());
  return SeenIn(r);
}

// The program started with `client` opened, at its first key wait after
// `keys`.
Seen Opened(const ClientRecord& client, std::initializer_list<Key> keys = {}) {
  AppRun r;
  r.mem.files()["custom.msg"] = kMessage;
  r.app.Open(client);
  r.Keys(keys);
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(r.now().field, 1);
  return SeenIn(r);
}

int Find(const std::string& csv, const std::string& key, ClientRecord& client,
         std::string* err = nullptr) {
  ToolRun io;
  io.mem.files()["taxclients.csv"] = csv;
  OpenOptions options;
  EXPECT_EQ(ParseOpenArgs({key}, options), "");
  const int status = FindSavedClient(options, io.env, client);
  if (err) *err = io.mem.errors();
  return status;
}

// Two cells show the same: the same character in the same colours, or both
// a blank on the same background. A form keyed over F6's or F9's wider
// blanks keeps them, in the colour of a shown value, beyond the end of a
// text typed later; the blank looks the same in either colour.
bool LookSame(const Cell& a, const Cell& b) {
  if (a.ch == ' ' && b.ch == ' ') return AttrBg(a.attr) == AttrBg(b.attr);
  return a == b;
}

// The first cell that shows otherwise, or "".
std::string FirstDifferentCell(const TextScreen::Page& keyed, const TextScreen::Page& opened) {
  for (int row = 0; row < TextScreen::kRows; ++row)
    for (int col = 0; col < TextScreen::kCols; ++col) {
      const Cell& a = keyed[row][col];
      const Cell& b = opened[row][col];
      if (!LookSame(a, b))
        return "row " + std::to_string(row + 1) + " col " + std::to_string(col + 1) + ": '" +
               std::string(1, static_cast<char>(a.ch)) + "'/" + std::to_string(a.attr) +
               " keyed, '" + std::string(1, static_cast<char>(b.ch)) + "'/" +
               std::to_string(b.attr) + " opened";
    }
  return "";
}

void ExpectSameForm(const Seen& keyed, const Seen& opened) {
  EXPECT_EQ(FirstDifferentCell(keyed.page, opened.page), "");
  EXPECT_EQ(keyed.row, opened.row);
  EXPECT_EQ(keyed.col, opened.col);
  // The texts of the Schedule A lines are not compared: the page starts
  // every line empty and never shows them, and they hold whatever the line
  // the operator pressed F5 on was left with.
  for (int k = 1; k <= field::kLastScheduleA; ++k) {
    SCOPED_TRACE(std::string(field::Name(k)));
    const FieldSpec& spec = FormField(k);
    if (k > field::kLastMainField) {
      // Nothing to compare.
    } else if (spec.shown == ShownAs::kAmount || spec.shown == ShownAs::kCount) {
      // A number's text is seen only as the field's starting text when it
      // is entered again, and read only for its number.
      EXPECT_EQ(StartingWork(spec.tmpl, "", keyed.rec.rememberedText[k]),
                StartingWork(spec.tmpl, "", opened.rec.rememberedText[k]));
      EXPECT_EQ(TextToNumber(keyed.rec.fieldText[k]), TextToNumber(opened.rec.fieldText[k]));
    } else {
      EXPECT_EQ(keyed.rec.fieldText[k], opened.rec.fieldText[k]);
      // The starting text of the field when it is entered again.
      EXPECT_EQ(keyed.rec.rememberedText[k], opened.rec.rememberedText[k]);
    }
    EXPECT_EQ(keyed.rec.fieldValue[k], opened.rec.fieldValue[k]);
    EXPECT_EQ(keyed.rec.allowable[k], opened.rec.allowable[k]);
  }
  EXPECT_EQ(keyed.rec.allowable[field::TotalAllowable],
            opened.rec.allowable[field::TotalAllowable]);
  EXPECT_EQ(keyed.rec.statusText, opened.rec.statusText);
  EXPECT_EQ(keyed.rec.identityCopy, opened.rec.identityCopy);
}

// Clients that between them reach every kind of field and value.
std::vector<KeyedClient> Clients() {
  std::vector<KeyedClient> all = {KnownClient()};
  KeyedClient plain;  // a name and wages only
  plain.typed = {{field::ClientName, "jones"}, {field::W2Wages1, "52000"}};
  all.push_back(plain);
  KeyedClient odd;  // a part-typed phone, a one-digit SSN part, status H
  odd.typed = {{field::ClientName, "o'neil-\"big\" ann"},
               {field::ClientPhone, "555"},
               {field::ClientSsn, "987654321"},
               {field::OtherWages, "99999"},
               {field::OtherWagesOwner, "s"},
               {field::BusinessIncome, "999999"},
               {field::IraDistributions, "7"},
               {field::MiscDeductions, "12"},
               {field::CasualtyTheftLoss, "30000"}};
  odd.filingSteps = 3;
  odd.dependents = 9;
  all.push_back(odd);
  return all;
}

TEST(OpenClient, TheFormEqualsTheFormKeyedByHand) {
  for (const KeyedClient& c : Clients()) {
    const Seen keyed = KeyedByHand(c);
    SCOPED_TRACE(keyed.saved);
    ClientRecord client;
    ASSERT_EQ(Find(keyed.saved, std::string(c.typed.at(field::ClientName)), client), 0);
    ExpectSameForm(keyed, Opened(client));
  }
}

// Key, F7, F10; open the saved row: the form, the page F7 prints (and
// `print` too) and the lines F10 writes to both files are those of the
// keyed form, whether the client was keyed at start-up, over fields erased
// with F6 (25 blanks) or after F9 (26 blanks).
TEST(OpenClient, RoundTripAfterStartUpF6AndF9) {
  const struct {
    const char* name;
    Before before;
  } befores[] = {{"start-up", Before::kStartUp}, {"F6", Before::kF6}, {"F9", Before::kF9}};
  for (const auto& b : befores)
    for (const KeyedClient& c : Clients()) {
      const std::string name = c.typed.at(field::ClientName);
      SCOPED_TRACE(name + " keyed after " + b.name);
      const Seen keyed = KeyedByHand(c, {Fn(7), Fn(10)}, b.before);
      ClientRecord client;
      ASSERT_EQ(Find(keyed.saved, name, client), 0);
      ExpectSameForm(keyed, Opened(client));
      const Seen again = Opened(client, {Fn(7), Fn(10)});
      EXPECT_EQ(again.printed, keyed.printed);
      EXPECT_EQ(again.saved, keyed.saved);
      EXPECT_EQ(again.names, keyed.names);

      ToolRun io;
      io.mem.input() = keyed.saved;
      io.mem.files()["custom.msg"] = kMessage;
      EXPECT_EQ(PrintSavedClients(PrintOptions{}, io.env), 0);
      EXPECT_EQ(io.mem.output(), keyed.printed);
    }
}

// Entering a field again offers the same starting text after `open` as on
// the form that was keyed: the amount right-aligned, the cursor on field 8.
TEST(OpenClient, AFieldEnteredAgainStartsFromTheSameText) {
  const Seen keyed = KeyedByHand(KnownClient(), {Fn(10), kTab, kTab, kTab, kTab, kTab, kTab});
  ClientRecord client;
  ASSERT_EQ(Find(keyed.saved, "123-45-6789", client), 0);
  AppRun r;
  r.app.Open(client);
  r.TabTo(field::W2Wages1);
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.now().field, field::W2Wages1);
  EXPECT_EQ(r.Text(2, 25, 6), " 18000");
  EXPECT_EQ(r.screen().pageCells(0), keyed.page);
}

// After `open` the form works as ever: F10 appends a new row beside the old
// one, F9 starts an empty client.
TEST(OpenClient, F10SavesANewRowAndF9StartsAnEmptyClient) {
  const Seen keyed = KeyedByHand(KnownClient());
  ClientRecord client;
  ASSERT_EQ(Find(keyed.saved, "123456789", client), 0);
  AppRun r;
  r.mem.files()["taxclients.csv"] = keyed.saved;
  r.mem.SetTime(16, 0, 0);
  r.app.Open(client);
  r.Keys({Fn(10), Fn(9)});
  ASSERT_TRUE(r.Run());
  std::string again = keyed.saved.substr(ClientsHeader().size());
  again.replace(11, 8, "16:00:00");
  EXPECT_EQ(r.mem.files()["taxclients.csv"], keyed.saved + again);
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 0);
  EXPECT_EQ(r.Text(2, 24, 10), "      0.00");
  EXPECT_EQ(r.now().field, 1);
}

std::string Row(std::string_view caseId, std::string_view name, std::string_view ssn,
                std::string_view wages) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.fieldText[field::ChildBorn1993] = "N";
  rec.rememberedText[field::ClientName] = std::string(name);
  rec.rememberedText[field::ClientSsn] = std::string(ssn);
  rec.fieldValue[field::W2Wages1] = std::stoi(std::string(wages));
  return ClientsRow(rec, caseId);
}

TEST(OpenClient, BySocialSecurityNumberOrNameTheNewestOfTwoRows) {
  const std::string csv = std::string(ClientsHeader()) +
                          Row("1994-02-14 09:00:00", "SMITH, JOHN", "123-45-6789", "1000") +
                          Row("1994-02-15 09:00:00", "DOE, JANE", "987-65-4321", "2000") +
                          Row("1994-03-01 10:00:00", "SMITH, JOHN", "123-45-6789", "3000") +
                          Row("1994-03-02 10:00:00", "123456789", "555-55-5555", "4000");
  const struct {
    std::string key;
    int32_t wages;
  } cases[] = {
      {"123-45-6789", 3000},    // the newer of two
      {"123456789", 3000},      // the digits are what count, and before a name
      {" smith, john ", 3000},  // a name: any case, blanks around it
      {"Doe, Jane", 2000},     {"987654321", 2000}, {"555 55 5555", 4000},
  };
  for (const auto& c : cases) {
    ClientRecord client;
    ASSERT_EQ(Find(csv, c.key, client), 0) << c.key;
    EXPECT_EQ(client.fieldValue[field::W2Wages1], c.wages) << c.key;
  }
  ClientRecord client;
  std::string err;
  EXPECT_EQ(Find(csv, "SMITH", client, &err), 2);
  EXPECT_EQ(err,
            "est1040: taxclients.csv: no saved client has the social security number or the "
            "name 'SMITH'\n");
  ToolRun io;
  OpenOptions options;
  ASSERT_EQ(ParseOpenArgs({"SMITH"}, options), "");
  EXPECT_EQ(FindSavedClient(options, io.env, client), 2);
  EXPECT_EQ(io.mem.errors(), "est1040: taxclients.csv: " + Reason(ENOENT) + "\n");
}

// A row that fails the checks is named and passed over, never guessed at:
// the older good row of the same client opens.
TEST(OpenClient, ABadRowIsNamedAndPassedOver) {
  std::string bad = Row("1994-03-01 10:00:00", "SMITH, JOHN", "123-45-6789", "3000");
  bad.replace(bad.find(",3000,"), 6, ",300000,");
  const std::string csv = std::string(ClientsHeader()) +
                          Row("1994-02-14 09:00:00", "SMITH, JOHN", "123-45-6789", "1000") + bad +
                          Row("1994-03-02 10:00:00", "SMITH, JOHN", "123-45-67X9", "5000") +
                          Row("1994-03-03 10:00:00", std::string(26, 'A'), "123-45-6789", "6000");
  ClientRecord client;
  std::string err;
  ASSERT_EQ(Find(csv, "123456789", client, &err), 0);
  EXPECT_EQ(client.fieldValue[field::W2Wages1], 1000);
  EXPECT_EQ(err,
            "est1040: taxclients.csv:3: column W2Wages1: out of range 0 to 99999\n"
            "est1040: taxclients.csv:4: column ClientSsn: the field does not take 'X'\n"
            "est1040: taxclients.csv:5: column ClientName: longer than the field's 25 "
            "characters\n");
}

// After a row broken inside a quoted text, the next save still reads back:
// the broken row is named and passed over.
TEST(OpenClient, ARowSavedAfterABrokenOneReadsBack) {
  MemoryEnv p;
  const std::string good = Row("1994-03-01 10:00:00", "DOE, JANE", "987-65-4321", "2000");
  p.files()["taxclients.csv"] = std::string(ClientsHeader()) + good.substr(0, 30);
  p.AppendRecord("taxclients.csv", good, AppendRules{ClientsHeader(), true});
  ClientRecord client;
  std::string err;
  ASSERT_EQ(Find(p.files()["taxclients.csv"], "987654321", client, &err), 0) << err;
  EXPECT_EQ(client.fieldValue[field::W2Wages1], 2000);
  EXPECT_EQ(err.rfind("est1040: taxclients.csv:2: ", 0), 0u) << err;
}

// A text as the form holds it opens as it is; one written by hand, without
// the form's punctuation or padding, as if it had been typed; blanks only as
// they are, whatever their width (the form's own are F6's 25 and F9's 26).
TEST(OpenClient, EachShapeOfTextFillsItsField) {
  const std::string blank25(25, ' '), blank26(26, ' ');
  const struct {
    int k;
    std::string saved, text;
  } cases[] = {
      {field::ClientName, "  lee ", "  LEE" + std::string(20, ' ')},
      {field::ClientAddress, "12 elm st" + std::string(16, ' '),
       "12 ELM ST" + std::string(16, ' ')},
      {field::ClientSsn, "123 45 6789", "123-45-6789"},
      {field::ClientPhone, "(555)-123-4567", "(555)-123-4567"},
      {field::ClientPhone, "555-123", "(555)-123-    "},
      {field::ClientPhone, "", ""},
      {field::ClientPhone, blank25, blank25},
      {field::ClientSsn, blank26, blank26},
      {field::ClientCityStateZip, "   ", "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(field::Name(c.k)) + " saved as '" + c.saved + "'");
    ClientRecord rec;
    InitialiseRecord(rec);
    rec.fieldText[field::ChildBorn1993] = "N";
    rec.rememberedText[field::ClientName] = "LEE";
    rec.rememberedText[c.k] = c.saved;
    ClientRecord client;
    ASSERT_EQ(Find(std::string(ClientsHeader()) + ClientsRow(rec, "x"), "lee", client), 0);
    EXPECT_EQ(client.fieldText[c.k], c.text);
    EXPECT_EQ(client.rememberedText[c.k], c.text);
    EXPECT_EQ(client.identityCopy[c.k], c.text);
  }
}

TEST(OpenClient, ListShowsTheNewestFirstWithinEightyColumns) {
  const Seen keyed = KeyedByHand(KnownClient());
  ToolRun io;
  io.mem.files()["taxclients.csv"] =
      keyed.saved + Row("1994-03-01 10:00:00", "DOE, JANE", "987-65-4321", "2000");
  OpenOptions options;
  ASSERT_EQ(ParseOpenArgs({"--list"}, options), "");
  EXPECT_EQ(ListSavedClients(options, io.env), 0);
  EXPECT_EQ(io.mem.errors(), "");
  const std::string known =
      ClientListLine("1994-02-14 09:30:00", "SMITH, JOHN", "123-45-6789",
                     keyed.rec.results.TotalIncome, keyed.rec.results.NetBalance);
  EXPECT_EQ(
      io.mem.output(),
      "1994-03-01 10:00  DOE, JANE                  ***-**-4321      2,000          0\n" + known);
  EXPECT_EQ(known.substr(0, 56), "1994-02-14 09:30  SMITH, JOHN                ***-**-6789");
  EXPECT_LE(known.size(), 80u);
  EXPECT_EQ(ClientListLine("", "", "123", -2000000, 2000000).size(), 79u);
}

}  // namespace
}  // namespace est::apptest

namespace est::apptest {
namespace {

// `print` gives, client for client, the bytes F7 printed for it on the form.
TEST(PrintClients, EachPageIsWhatF7PrintedForThatClient) {
  std::string csv(ClientsHeader()), printed;
  for (const KeyedClient& c : Clients()) {
    const Seen keyed = KeyedByHand(c, {Fn(7), Fn(10)});
    ASSERT_EQ(keyed.saved.substr(0, ClientsHeader().size()), ClientsHeader());
    csv += keyed.saved.substr(ClientsHeader().size());
    printed += keyed.printed;
  }
  ToolRun io;
  io.mem.input() = csv;
  io.mem.files()["custom.msg"] = kMessage;
  PrintOptions options;
  ASSERT_EQ(ParsePrintArgs({}, options), "");
  EXPECT_EQ(PrintSavedClients(options, io.env), 0);
  EXPECT_EQ(io.mem.errors(), "");
  EXPECT_EQ(io.mem.output(), printed);
  EXPECT_EQ(std::count(io.mem.output().begin(), io.mem.output().end(), '\f'), 3);

  // Another message file; a bad row is named, skipped, and the status is 1.
  ToolRun bad;
  std::string broken = csv;
  broken.insert(broken.find("\r\n") + 2, "x,2\r\n");
  bad.mem.files()["taxclients.csv"] = broken;
  bad.mem.files()["other.msg"] = "one\r\ntwo\r\nthree\r\n";
  ASSERT_EQ(ParsePrintArgs({"taxclients.csv", "--message", "other.msg"}, options), "");
  EXPECT_EQ(PrintSavedClients(options, bad.env), 1);
  EXPECT_EQ(std::count(bad.mem.output().begin(), bad.mem.output().end(), '\f'), 3);
  EXPECT_NE(bad.mem.output().find("\r\none\r\ntwo\r\nthree\r\n"), std::string::npos);
  EXPECT_EQ(bad.mem.errors().substr(0, 26), "est1040: taxclients.csv:2:");
}

TEST(PrintClients, AFullStandardOutputEndsTheRunWithStatusOne) {
  ToolRun io;
  std::string csv(ClientsHeader());
  for (int i = 0; i < 50; ++i) csv += Row("x", "A", "", "100");
  io.mem.input() = csv;
  io.mem.files()["custom.msg"] = kMessage;
  io.env.FillOutput(10000);
  EXPECT_EQ(PrintSavedClients(PrintOptions{}, io.env), 1);
  EXPECT_EQ(io.mem.errors(), "est1040: standard output: " + Reason(ENOSPC) + "\n");
}

TEST(PrintClients, AMissingOrShortMessageFilePrintsNothing) {
  const struct {
    std::string message;
    int status;
    std::string err;
  } cases[] = {
      {"", 2, "est1040: custom.msg: " + Reason(ENOENT) + "\n"},
      {"one\r\ntwo\r\n", 2, "est1040: custom.msg has fewer than three lines\n"},
  };
  for (const auto& c : cases) {
    ToolRun io;
    io.mem.input() = std::string(ClientsHeader()) + Row("x", "A", "", "100");
    if (!c.message.empty()) io.mem.files()["custom.msg"] = c.message;
    PrintOptions options;
    EXPECT_EQ(PrintSavedClients(options, io.env), c.status);
    EXPECT_EQ(io.mem.output(), "");
    EXPECT_EQ(io.mem.errors(), c.err);
  }
}

// Key a client, F10, and `est1040 estimate taxclients.csv` gives the
// figures the form shows.
TEST(ClientsRoundTrip, TheEstimateToolGivesTheFiguresOnTheScreen) {
  for (const KeyedClient& c : Clients()) {
    AppRun r;
    KeyClient(r, c);
    r.Keys({Fn(10)});
    ASSERT_TRUE(r.Run());
    ToolRun io;
    io.mem.files()["taxclients.csv"] = r.mem.files()["taxclients.csv"];
    EstimateOptions options;
    options.file = "taxclients.csv";
    ASSERT_EQ(RunEstimate(options, io.env), 0) << io.mem.errors();
    std::stringstream lines(io.mem.output());
    std::string header, values;
    std::getline(lines, header);
    std::getline(lines, values);
    std::map<std::string, std::string> got;
    std::stringstream h(header), v(values);
    for (std::string name, value; std::getline(h, name, ',') && std::getline(v, value, ',');)
      got[name] = value;
    EXPECT_EQ(got["CaseId"], "1994-02-14 09:30:00");
    const struct {
      const char* column;
      int row, col;
    } shown[] = {
        {"TotalEarnedIncome", 10, 24},
        {"TotalTaxPaid", 14, 70},
        {"TotalTaxDue", 15, 70},
        {"EarnedIncomeCredit", 16, 70},
        {"SelfEmploymentTax", 17, 70},
        {"BalanceDue", 19, 70},
        {"Refund", 21, 70},
    };
    for (const auto& s : shown)
      EXPECT_EQ(PictureFormat("###,###.##", {static_cast<int32_t>(std::stol(got[s.column]))}),
                r.Text(s.row, s.col, 10))
          << s.column;
    EXPECT_EQ(PictureFormat(" ####.# % ", {std::stof(got["WithholdingRate"])}), r.Text(10, 36, 10));
    EXPECT_EQ(got["statusText"], "\"" + r.Text(8, 71, 8) + "\"");
  }
}

}  // namespace
}  // namespace est::apptest
