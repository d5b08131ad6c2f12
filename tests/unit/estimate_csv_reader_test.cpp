// The CSV reader behind `est1040 estimate`: records parse the same wherever
// the input's blocks happen to split them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/csv_reader.h"
#include "cli_test_support.h"

namespace est {
namespace {

// Each record as "line:" then its fields in brackets, errors marked.
// At most `chunk` bytes come with one read, as from a pipe.
std::string Parse(const std::string& input, size_t blockBytes, size_t chunk = size_t(-1)) {
  cli_test::MemoryStreams io;
  io.files["-"] = input;
  io.chunk = chunk;
  int err = 0;
  std::unique_ptr<CliInput> in = io.OpenInput("-", err);
  CsvReader reader(*in, blockBytes, 8);
  std::string out;
  while (reader.Next()) {
    out += std::to_string(reader.line()) + ":";
    if (reader.recordError()) out += std::string("!") + reader.recordError();
    for (size_t i = 0; i < reader.size(); ++i) {
      out += "[" + std::string(reader[i].text) + "]";
      if (reader[i].error) out += std::string("!") + reader[i].error;
    }
    if (reader.fieldCount() > reader.size())
      out += "+" + std::to_string(reader.fieldCount() - reader.size());
    out += "\n";
  }
  return out;
}

TEST(CsvReader, RecordsAndTheirLines) {
  const std::string input =
      "\xEF\xBB\xBF"
      "a,b,c\r\n"
      "\r\n"
      "\"q,1\",\"say \"\"hi\"\"\",\r\n"
      "\"two\r\nlines\",x\n"
      "\n"
      "1,2,3,4,5,6,7,8,9,10\n"
      "bad\"quote,\"ok\"tail\n"
      "last,\"open";
  const std::string expected =
      "1:[a][b][c]\n"
      "3:[q,1][say \"hi\"][]\n"
      "4:[two\r\nlines][x]\n"
      "7:[1][2][3][4][5][6][7][8]+2\n"
      "8:[bad\"quote]!quote inside an unquoted value[ok]!text after the closing quote\n"
      "9:[last][open]!quoted value not closed before the end of the input\n";
  EXPECT_EQ(Parse(input, 1 << 20), expected);
  // Block sizes that split every kind of token somewhere; 22 bytes still
  // hold the longest record.
  for (size_t block = 22; block <= 40; ++block) EXPECT_EQ(Parse(input, block), expected) << block;
  // Reads that bring a byte or two at a time, the byte order mark among them.
  for (size_t chunk : {1, 2, 5}) EXPECT_EQ(Parse(input, 1 << 20, chunk), expected) << chunk;
}

TEST(CsvReader, CrAtTheEndOfABlockAndLoneCr) {
  for (size_t block = 3; block <= 8; ++block) {
    EXPECT_EQ(Parse("ab\r\ncd\r\nef", block), "1:[ab]\n2:[cd]\n3:[ef]\n") << block;
    EXPECT_EQ(Parse("ab\rcd\r\r\nef\n", block), "1:[ab]\n2:[cd]\n4:[ef]\n") << block;
  }
}

TEST(CsvReader, RecordLongerThanTheBlockIsSkippedWhole) {
  const std::string input = "ok,1\n\"long,\n\"\"quoted\"\"\",value\r\nnext,2\n";
  EXPECT_EQ(Parse(input, 8),
            "1:[ok][1]\n"
            "2:!record too long\n"
            "4:[next][2]\n");
  EXPECT_EQ(Parse("", 8), "");
  EXPECT_EQ(Parse("\n\r\n", 8), "");
}

}  // namespace
}  // namespace est
