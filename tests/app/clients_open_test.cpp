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
#include "names/record_append.h"
#include "platform/config_files.h"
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
  EXPECT_EQ(ParseOpenArgs({"--", key}, options), "");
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
    const FieldSpec& tableRow = FormField(k);
    if (k > field::kLastMainField) {
      // Nothing to compare.
    } else if (tableRow.shown == ShownAs::kAmount || tableRow.shown == ShownAs::kCount) {
      // A number's text is seen only as the field's starting text when it
      // is entered again, and read only for its number.
      EXPECT_EQ(StartingWork(tableRow.tmpl, "", keyed.rec.rememberedText[k]),
                StartingWork(tableRow.tmpl, "", opened.rec.rememberedText[k]));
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
  // Texts a spreadsheet would take for formulas, and the two code page 437
  // characters the text fields take.
  KeyedClient formulas;
  formulas.typed = {{field::ClientName, "=2+3"},
                    {field::ClientAddress,
                     "+1 \xAD"
                     "main st\xA8"},
                    {field::ClientCityStateZip, "@sum(a1)"},
                    {field::ClientSsn, "111223333"}};
  all.push_back(formulas);
  KeyedClient more;
  more.typed = {{field::ClientName, "-minus"},
                {field::ClientAddress, "'tis"},
                {field::ClientCityStateZip, "=hyperlink(\"x\")"}};
  all.push_back(more);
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
      PrintOptions fromInput;
      fromInput.file = "-";
      EXPECT_EQ(PrintSavedClients(fromInput, io.env), 0);
      // The tool's output ends at the form feed; F7's job has its line end.
      EXPECT_EQ(io.mem.output() + "\r\n", keyed.printed);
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
      {"smith", 3000},  // the start of a name, blanks ignored
      {"smith,jo", 3000},      {"D", 2000},         {"6789", 3000},  // the last four digits
      {"4321", 2000},
  };
  for (const auto& c : cases) {
    ClientRecord client;
    ASSERT_EQ(Find(csv, c.key, client), 0) << c.key;
    EXPECT_EQ(client.fieldValue[field::W2Wages1], c.wages) << c.key;
  }
  ClientRecord client;
  std::string err;
  EXPECT_EQ(Find(csv, "JONES", client, &err), 2);
  EXPECT_EQ(err,
            "est1040: taxclients.csv: no saved client has the social security number or the "
            "name 'JONES'\n");
  ToolRun io;
  OpenOptions options;
  ASSERT_EQ(ParseOpenArgs({"SMITH"}, options), "");
  EXPECT_EQ(FindSavedClient(options, io.env, client), 2);
  EXPECT_EQ(io.mem.errors(), "est1040: taxclients.csv: " + Reason(ENOENT) + "\n");
}

// A key that several clients match opens none: they are listed as the list
// shows them, newest first, each once.
TEST(OpenClient, SeveralClientsMatchingAreListedAndNoneOpens) {
  const std::string csv = std::string(ClientsHeader()) +
                          Row("1994-02-14 09:00:00", "SMITH, JOHN", "123-45-6789", "1000") +
                          Row("1994-02-15 09:00:00", "SMITHERS, ANN", "111-11-6789", "2000") +
                          Row("1994-03-01 10:00:00", "SMITH, JOHN", "123-45-6789", "3000") +
                          Row("1994-03-02 10:00:00", "DOE, JANE", "987-65-4321", "4000");
  for (const char* key : {"smith", "6789"}) {
    SCOPED_TRACE(key);
    ToolRun io;
    io.mem.files()["taxclients.csv"] = csv;
    OpenOptions options;
    ASSERT_EQ(ParseOpenArgs({key}, options), "");
    ClientRecord client;
    EXPECT_EQ(FindSavedClient(options, io.env, client), 2);
    EXPECT_EQ(io.mem.errors(),
              "est1040: several clients match; give more of the name or the SSN\n");
    EXPECT_EQ(io.mem.output(),
              "1994-03-01 10:00  SMITH, JOHN                ***-**-6789      3,000          0\n"
              "1994-02-15 09:00  SMITHERS, ANN              ***-**-6789      2,000          0\n");
  }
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
  EXPECT_EQ(
      err,
      "est1040: taxclients.csv:3: CaseId 1994-03-01 10:00:00: column W2Wages1: out of range 0 to "
      "99999\n"
      "est1040: taxclients.csv:4: CaseId 1994-03-02 10:00:00: column ClientSsn: the field does not "
      "take 'X'\n"
      "est1040: taxclients.csv:5: CaseId 1994-03-03 10:00:00: column ClientName: longer than the "
      "field's 25 "
      "characters\n");
}

// The clients file keeps the texts for a spreadsheet: a text that would be
// taken for a formula behind one ', the two code page 437 characters as
// UTF-8; the names file keeps them as typed. `open` gives them back.
TEST(OpenClient, FormulaTextsAndInvertedMarksAreStoredForASpreadsheet) {
  AppRun r;
  KeyClient(r, Clients()[3]);
  r.Keys({Fn(10)});
  ASSERT_TRUE(r.Run());
  const std::string row = r.mem.files()["taxclients.csv"].substr(ClientsHeader().size());
  EXPECT_EQ(row.substr(0, 98),
            "1994-02-14 09:30:00 4711-1,\"'=2+3                     \",\"'+1 \xC2\xA1MAIN "
            "ST\xC2\xBF             \",\"'@SUM(A1) ");
  EXPECT_EQ(r.mem.files()["taxnames.dat"].substr(0, 37),
            "\"=2+3                     \",\"+1 \xADMAIN");
  // Older rows, with the raw codes and no guard, read as they were written.
  std::string old = std::string(ClientsHeader()) + row;
  old.replace(old.find("'=2+3"), 5, "'TIS");
  old.replace(old.find("\xC2\xA1"), 2, "\xAD");
  ClientRecord client;
  for (const std::string& csv : {std::string(ClientsHeader()) + row, old}) {
    ASSERT_EQ(Find(csv, "111223333", client), 0);
    EXPECT_EQ(client.fieldText[field::ClientAddress], "+1 \xADMAIN ST\xA8             ");
    EXPECT_EQ(client.fieldText[field::ClientCityStateZip].substr(0, 9), "@SUM(A1) ");
  }
  EXPECT_EQ(client.fieldText[field::ClientName].substr(0, 5), "'TIS ");
}

// A last row broken by hand or by a killed copy (inside a quote that holds
// a line end, or an unclosed quoted value longer than any record) is one
// bad row to `open`, `open --list` and `print`: the client saved after it
// reads back whole.
TEST(OpenClient, AClientSavedAfterABrokenLastRowReadsBack) {
  const std::string good = Row("1994-02-01 10:00:00", "DOE, JANE", "987-65-4321", "2000");
  const struct {
    std::string broken;
    int badLines;
  } cases[] = {
      {"x,\"SMITH\r\nJOHN", 2},
      {"x,\"" + std::string(70000, 'A'), 1},
      {"x,\"SMITH,", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken.substr(0, 20));
    AppRun r;
    r.mem.files()["taxclients.csv"] = std::string(ClientsHeader()) + good + c.broken;
    r.mem.files()["custom.msg"] = "Prepared by A. Preparer\r\nCall us\r\nThank you\r\n";
    KeyClient(r, KnownClient());
    r.Keys({Fn(10)});
    ASSERT_TRUE(r.Run());
    const std::string csv = r.mem.files()["taxclients.csv"];
    ClientRecord client;
    std::string err;
    ASSERT_EQ(Find(csv, "123456789", client, &err), 0) << err;
    EXPECT_EQ(client.fieldValue[field::W2Wages1], 18000);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.badLines) << err;
    EXPECT_EQ(err.rfind("est1040: taxclients.csv:3: ", 0), 0u) << err;

    ToolRun list;
    list.mem.files()["taxclients.csv"] = csv;
    OpenOptions options;
    ASSERT_EQ(ParseOpenArgs({"--list"}, options), "");
    EXPECT_EQ(ListSavedClients(options, list.env), 1);
    EXPECT_EQ(list.mem.errors(), err);
    EXPECT_EQ(list.mem.output().substr(0, 30), "1994-02-14 09:30  SMITH, JOHN ");
    EXPECT_EQ(std::count(list.mem.output().begin(), list.mem.output().end(), '\n'), 2);

    ToolRun print;
    print.mem.files()["taxclients.csv"] = csv;
    print.mem.files()["custom.msg"] = r.mem.files()["custom.msg"];
    PrintOptions printOptions;
    ASSERT_EQ(ParsePrintArgs({"taxclients.csv"}, printOptions), "");
    EXPECT_EQ(PrintSavedClients(printOptions, print.env), 1);
    EXPECT_EQ(print.mem.errors(), err);
    EXPECT_EQ(std::count(print.mem.output().begin(), print.mem.output().end(), '\f'), 2);
  }
}

// After a row broken inside a quoted text, the next save still reads back:
// the broken row is named and passed over.
TEST(OpenClient, ARowSavedAfterABrokenOneReadsBack) {
  MemoryEnv p;
  const std::string good = Row("1994-03-01 10:00:00", "DOE, JANE", "987-65-4321", "2000");
  p.files()["taxclients.csv"] = std::string(ClientsHeader()) + good.substr(0, 30);
  AppendRecord(p, "taxclients.csv", good, AppendRules{ClientsHeader(), true});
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
      {field::ClientPhone, "555 123", "(555)-123-    "},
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

// A phone or social security number whose punctuation stands elsewhere
// than the form puts it is not guessed at: `open` and `print` pass the row
// over, named, and take the next one.
TEST(OpenClient, PunctuationOutOfPlaceIsPassedOverNotGuessedAt) {
  const struct {
    int k;
    std::string saved, layout;
  } cases[] = {
      {field::ClientSsn, "12-345-6789", "###-##-####"},
      {field::ClientPhone, "555-123-4567", "(###)-###-####"},
      {field::ClientPhone, "(555) 123-4567", "(###)-###-####"},
      {field::ClientPhone, "555-123", "(###)-###-####"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    ClientRecord rec;
    InitialiseRecord(rec);
    rec.fieldText[field::ChildBorn1993] = "N";
    rec.rememberedText[field::ClientName] = "LEE";
    rec.rememberedText[c.k] = c.saved;
    const std::string csv = std::string(ClientsHeader()) + ClientsRow(rec, "x");
    const std::string why = "est1040: taxclients.csv:2: CaseId x: column " +
                            std::string(field::Name(c.k)) + ": '" + c.saved +
                            "' is not laid out as the form holds it (" + c.layout +
                            ") nor typed as digits alone\n";
    ClientRecord client;
    std::string err;
    EXPECT_EQ(Find(csv, "lee", client, &err), 2);
    EXPECT_EQ(err.substr(0, why.size()), why);
    ToolRun io;
    io.mem.files()["taxclients.csv"] = csv;
    io.mem.files()["custom.msg"] = kMessage;
    PrintOptions options;
    options.file = "taxclients.csv";
    EXPECT_EQ(PrintSavedClients(options, io.env), 1);
    EXPECT_EQ(io.mem.output(), "");
    EXPECT_EQ(io.mem.errors(), why);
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

// The columns a line takes on a terminal: every UTF-8 character it holds is
// one of the narrow ones the list writes.
size_t Columns(std::string_view line) {
  return static_cast<size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Whatever a row's texts hold, each line of the list is within 80 columns
// and holds no byte that would drive the terminal; nine digits alone are
// masked in the form's layout.
TEST(OpenClient, ListLinesStayWithinEightyColumnsWhateverTheRowsHold) {
  const std::string caseIds[] = {
      "\"1994-02-14\r09:30\"",
      "\x1b]0;title\x07\x1b[2J",
      std::string("\xff\xfe\x80\xC2\x9b") + "1994",
      "1994-02-14 09:30:00 " + std::string(60, '9'),
      "\\\\\\\\\\",
  };
  std::string csv(ClientsHeader());
  int n = 0;
  for (const std::string& id : caseIds) {
    std::string row = Row("ID", "SE\xC2\xA1OR \xADNO\xA8 " + std::to_string(++n), "123456789", "5");
    csv += row.replace(0, 2, id);
  }
  ToolRun io;
  io.mem.files()["taxclients.csv"] = csv;
  OpenOptions options;
  ASSERT_EQ(ParseOpenArgs({"--list"}, options), "");
  EXPECT_EQ(ListSavedClients(options, io.env), 0) << io.mem.errors();
  std::stringstream lines(io.mem.output());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    SCOPED_TRACE(line);
    EXPECT_LE(Columns(line), 80u);
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
    EXPECT_EQ(line.find("\xC2\x9b"), std::string::npos);
    EXPECT_NE(line.find("  SE\xC2\xA1OR \xC2\xA1NO\xC2\xBF "), std::string::npos);
    EXPECT_NE(line.find("  ***-**-6789 "), std::string::npos);
  }
  // One client (the same number), so one line: the newest row.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(io.mem.output().substr(0, 18), std::string(10, '\\') + std::string(8, ' '));
  for (const std::string& id : caseIds) {
    SCOPED_TRACE(id);
    const std::string line = ClientListLine(id, std::string(30, '\x1b'),
                                            "\x9b" + std::string(12, '1'), -2000000, 2000000);
    EXPECT_LE(Columns(line), 80u);
    for (unsigned char c : line.substr(0, line.size() - 1)) EXPECT_TRUE(c >= 0x20 && c != 0x7f);
  }
}

// The list holds one entry per client, its newest row, however many times
// each was saved: memory follows the clients, not the rows.
TEST(OpenClient, ListShowsEachClientOnceByItsNewestRow) {
  std::string csv(ClientsHeader());
  const char* names[] = {"SMITH, JOHN", "DOE, JANE", "ROE, RICHARD"};
  for (int i = 0; i < 3000; ++i)
    csv += Row("1994-02-14 09:30:00", names[i % 3],
               i % 3 == 2 ? "" : std::to_string(i % 3) + "23456789", std::to_string(i));
  ToolRun io;
  io.mem.files()["taxclients.csv"] = csv;
  OpenOptions options;
  ASSERT_EQ(ParseOpenArgs({"--list"}, options), "");
  EXPECT_EQ(ListSavedClients(options, io.env), 0) << io.mem.errors();
  std::stringstream lines(io.mem.output());
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);)
    got.push_back(line.substr(18, 12) + line.substr(58));
  EXPECT_EQ(got, (std::vector<std::string>{"ROE, RICHARD    2,999          0",
                                           "DOE, JANE       2,998          0",
                                           "SMITH, JOHN     2,997          0"}));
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
  ASSERT_EQ(ParsePrintArgs({"-"}, options), "");
  EXPECT_EQ(PrintSavedClients(options, io.env), 0);
  EXPECT_EQ(io.mem.errors(), "");
  // As a piped print job, the output ends at the last form feed: a spooler
  // would start a blank sheet for the line end after it.
  ASSERT_TRUE(printed.ends_with("\f\r\n"));
  EXPECT_EQ(io.mem.output(), printed.substr(0, printed.size() - 2));
  const auto pages = static_cast<std::ptrdiff_t>(Clients().size());
  EXPECT_EQ(std::count(io.mem.output().begin(), io.mem.output().end(), '\f'), pages);

  // Without FILE, the clients file of the current folder, as `open --list`.
  ToolRun saved;
  saved.mem.files()["taxclients.csv"] = csv;
  saved.mem.files()["custom.msg"] = kMessage;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-f", "taxclients.csv"}, {"--file=taxclients.csv"}}) {
    saved.mem.output().clear();
    PrintOptions fromFile;
    ASSERT_EQ(ParsePrintArgs(args, fromFile), "");
    EXPECT_EQ(PrintSavedClients(fromFile, saved.env), 0);
    EXPECT_EQ(saved.mem.output(), io.mem.output());
  }
  EXPECT_EQ(ParsePrintArgs({"a.csv", "-f", "b.csv"}, options), "one FILE at most");

  // Another message file; a bad row is named, skipped, and the status is 1.
  ToolRun bad;
  std::string broken = csv;
  broken.insert(broken.find("\r\n") + 2, "x,2\r\n");
  bad.mem.files()["taxclients.csv"] = broken;
  bad.mem.files()["other.msg"] = "one\r\ntwo\r\nthree\r\n";
  ASSERT_EQ(ParsePrintArgs({"taxclients.csv", "--message", "other.msg"}, options), "");
  EXPECT_EQ(PrintSavedClients(options, bad.env), 1);
  EXPECT_EQ(std::count(bad.mem.output().begin(), bad.mem.output().end(), '\f'), pages);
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
  PrintOptions options;
  options.file = "-";
  EXPECT_EQ(PrintSavedClients(options, io.env), 1);
  EXPECT_EQ(io.mem.errors(), "est1040: standard output: " + Reason(ENOSPC) + "\n");
}

// A file of another kind is one message for the file, not one for each of
// its columns: exit status 1, no page printed.
TEST(PrintClients, AFileOfAnotherKindIsOneMessageAndNothingPrinted) {
  const struct {
    std::string first, why;
  } cases[] = {
      {"\"SMITH, JOHN\",\"12 ELM ST\",\"X\",\"\",\"\",1,2,\"02-14-1994\"",
       "its first line is a names file's record"},
      {"Name,Wages", "its first line is not its header (column Name: unknown column name"},
  };
  for (const auto& c : cases) {
    ToolRun io;
    io.mem.files()["taxclients.csv"] = c.first + "\r\n" + c.first + "\r\n";
    io.mem.files()["custom.msg"] = kMessage;
    PrintOptions options;
    options.file = "taxclients.csv";
    EXPECT_EQ(PrintSavedClients(options, io.env), 1);
    EXPECT_EQ(io.mem.output(), "");
    EXPECT_EQ(io.mem.errors().rfind("est1040: taxclients.csv is not a clients file: " + c.why, 0),
              0u)
        << io.mem.errors();
    EXPECT_EQ(std::count(io.mem.errors().begin(), io.mem.errors().end(), '\n'), 1)
        << io.mem.errors();
  }
}

TEST(PrintClients, AMissingOrShortMessageFilePrintsNothing) {
  const struct {
    std::string message;
    int status;
    std::string err;
  } cases[] = {
      {"", 2, "est1040: custom.msg: " + Reason(ENOENT) + " (looked in "},
      {"one\r\ntwo\r\n", 2, "est1040: custom.msg has fewer than three lines\n"},
  };
  for (const auto& c : cases) {
    ToolRun io;
    io.mem.input() = std::string(ClientsHeader()) + Row("x", "A", "", "100");
    if (!c.message.empty()) io.mem.files()["custom.msg"] = c.message;
    PrintOptions options;
    options.file = "-";
    EXPECT_EQ(PrintSavedClients(options, io.env), c.status);
    EXPECT_EQ(io.mem.output(), "");
    EXPECT_EQ(io.mem.errors().rfind(c.err, 0), 0u) << io.mem.errors();
  }
}

// `print` finds custom.msg where F7 does: the current folder, the user's
// settings folder, the system's.
TEST(PrintClients, TheMessageFileIsLookedForWhereF7LooksForIt) {
  MemoryEnv bare;
  const std::string system = ConfigFolders(bare).back() + "custom.msg";
  ToolRun io;
  io.mem.variables["HOME"] = "/home/op";
  auto run = [&] {
    io.mem.output().clear();
    io.mem.errors().clear();
    io.mem.input() = std::string(ClientsHeader()) + Row("x", "A", "", "100");
    PrintOptions options;
    options.file = "-";
    const int status = PrintSavedClients(options, io.env);
    const size_t at = io.mem.output().find("\r\n\r\n", io.mem.output().find("Caution:"));
    return std::to_string(status) + " " +
           (at == std::string::npos ? io.mem.errors() : io.mem.output().substr(at + 4, 3));
  };
  EXPECT_EQ(run(), "2 est1040: custom.msg: " + Reason(ENOENT) +
                       " (looked in ./, ~/.config/est1040/ or " +
                       system.substr(0, system.size() - 10) + ")\n");
  io.mem.files()[system] = "sys\r\n2\r\n3\r\n";
  EXPECT_EQ(run(), "0 sys");
  io.mem.files()["/home/op/.config/est1040/custom.msg"] = "usr\r\n2\r\n3\r\n";
  EXPECT_EQ(run(), "0 usr");
  io.mem.variables["XDG_CONFIG_HOME"] = "/cfg";
  EXPECT_EQ(run(), "0 sys");
  io.mem.files()["/cfg/est1040/custom.msg"] = "xdg\r\n2\r\n3\r\n";
  EXPECT_EQ(run(), "0 xdg");
  io.mem.files()["custom.msg"] = "cwd\r\n2\r\n3\r\n";
  EXPECT_EQ(run(), "0 cwd");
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
    EXPECT_EQ(got["CaseId"], "1994-02-14 09:30:00 4711-1");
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
