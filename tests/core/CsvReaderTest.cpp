// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CsvReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {
using Records = std::vector<std::vector<std::string>>;

// Checks the CSV reader on whole texts and on files. readCsvText covers the record rules and the
// wording of errors, while readFile opens a file and calls next until it returns false. Since next
// returns false both at the end and on a fault, error() has to be asked afterwards to tell the two
// apart.
Records readFile(const std::filesystem::path& file) {
    auto reader = CsvReader::open(file);
    EXPECT_TRUE(reader.ok());
    Records records;
    if (!reader.ok()) return records;
    std::vector<std::string> fields;
    while (reader->next(fields)) records.push_back(fields);
    EXPECT_FALSE(reader->error()) << reader->error()->message;
    return records;
}
}  // namespace

TEST(CsvReader, RecordsAsRfc4180WritesThem) {
    // CRLF, LF and a lone CR each end a record, a last record needs no line break, and a blank
    // line makes no record, while ",," makes one of three empty fields. Inside quotes a line break
    // is kept as it is and a doubled quote stands for one.
    const struct {
        std::string text;
        Records records;
    } cases[] = {
        {"", {}},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a\rb\r", {{"a"}, {"b"}}},
        {",,\r\n", {{"", "", ""}}},
        {"\"x, y\",z\r\n", {{"x, y", "z"}}},
        {"\"say \"\"hi\"\"\",\"\"\r\n", {{"say \"hi\"", ""}}},
        {"\"two\r\nlines\",\"lf\nonly\"\r\nnext\r\n", {{"two\r\nlines", "lf\nonly"}, {"next"}}},
        {"a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}},
        {"\"\",x", {{"", "x"}}},
        {"caf\xc3\xa9,\xff\r\n", {{"caf\xc3\xa9", "\xff"}}},
    };
    for (const auto& c : cases) {
        auto records = readCsvText(c.text, "t.csv");
        ASSERT_TRUE(records.ok()) << testing::PrintToString(c.text) << ": " << records.error().message;
        EXPECT_EQ(*records, c.records) << testing::PrintToString(c.text);
    }
}

TEST(CsvReader, MalformedInputNamesTheSourceAndTheLine) {
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"ok\r\n\"never closed,\r\nx\r\n", "report.csv: line 2: a quoted field is never closed"},
        {"a,b\r\nc,d\"e\r\n", "report.csv: line 2: a double quote inside a field that is not quoted"},
        {"\"\r\n\",x\r\n\"q\"z\r\n", "report.csv: line 3: a character after a quoted field's closing quote"},
        {std::string("a,\0b\r\n", 6), "report.csv: line 1: a NUL byte"},
        {std::string("\"a\0\"\r\n", 6), "report.csv: line 1: a NUL byte"},
    };
    for (const auto& c : cases) {
        auto records = readCsvText(c.text, "report.csv");
        ASSERT_FALSE(records.ok()) << testing::PrintToString(c.text);
        EXPECT_NE(records.error().message.find(c.says), std::string::npos) << records.error().message;
    }
}

TEST(CsvReader, RecordsGoOnAcrossTheBufferAndStopAtTheLimit) {
    TempDir dir;
    // Fields and quoted line breaks that straddle the reader's 64 KiB chunks.
    const std::string wide(70000, 'w');
    const std::string quoted = std::string(65534, 'q') + "\r\n\"\"" + std::string(10, 'q');
    std::string text = "head," + wide + "\r\n";
    text += "\"" + std::string(65534, 'q') + "\r\n\"\"\"\"" + std::string(10, 'q') + "\",end\r\n";
    for (int i = 0; i < 20000; ++i) text += "g" + std::to_string(i) + ",\"x,\"\"" + std::to_string(i) + "\"\r\n";
    writeBytes(dir / "big.csv", text);
    const Records records = readFile(dir / "big.csv");
    ASSERT_EQ(records.size(), 20002u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"head", wide}));
    EXPECT_EQ(records[1], (std::vector<std::string>{quoted, "end"}));
    EXPECT_EQ(records[20001], (std::vector<std::string>{"g19999", "x,\"19999"}));

    auto reader = CsvReader::open(dir / "big.csv", 1000);
    ASSERT_TRUE(reader.ok());
    std::vector<std::string> fields;
    EXPECT_FALSE(reader->next(fields));
    ASSERT_TRUE(reader->error());
    EXPECT_NE(reader->error()->message.find((dir / "big.csv").string() + ": line 1: a record longer than 1000 bytes"),
              std::string::npos);

    auto missing = CsvReader::open(dir / "none.csv");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find((dir / "none.csv").string()), std::string::npos);
}
