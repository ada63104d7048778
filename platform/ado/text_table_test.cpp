/*
 * Drives the text reader with literal byte strings and small temporary files and checks the
 * tables, error codes and messages that come back. The same text often goes through several entry
 * points: read_text_table on bytes in memory, load_text_file and scan_text_file on a path,
 * TextLineReader record by record, and queries through DbConnection; these have to agree on rows,
 * names and refusals. Most tests are tables of cases run in a loop, with the case's name attached
 * to each failure. Tests share no state: those that need files make a directory named after the
 * process id, write into it, close the file before reading it back, and remove the directory at
 * the end.
 */
#include "platform/ado/text_table.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/text_schema.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>

namespace kv::ado {
namespace {

using Fields = std::vector<std::string>;

// Builds UTF-16 test bytes from UTF-8 by decoding one character at a time and writing its two
// bytes in the order `be` picks. The input has to be well-formed UTF-8 of at most three bytes a
// character: the continuation bytes are taken from utf8[i + 1] and utf8[i + 2] without looking at
// the size, and there is no branch for surrogate pairs.
std::string utf16(std::string_view utf8, bool be, bool bom)
{
    std::string out = bom ? (be ? "\xFE\xFF" : "\xFF\xFE") : "";
    // Only the BMP is needed here.
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            // For example "汉" is E6 B1 89: 0x6 << 12 gives 0x6000, 0x31 << 6 gives 0xC40 and the
            // last byte gives 0x09, together U+6C49. Three bytes carry at most 16 bits, so the
            // high half below fits in one byte.
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            i += 3;
        }
        const char hi = char(cp >> 8), lo = char(cp & 0xFF);
        // The braces make a string of exactly two chars, so a zero byte is kept: "a" becomes 61 00
        // in little endian and 00 61 in big endian. Appending through a char pointer would stop at
        // that zero.
        out += be ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(TextTableTest, EncodingsAndByteOrderMarks)
{
    // Every case below holds this one text in another encoding, so one set of expected names and
    // rows serves them all. The characters outside ASCII are what tells the encodings apart.
    const std::string text = "名称,数量\r\n苹果,3\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* code_page;
    };
    const Case cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text, "65001"},
        {"UTF-8 without a mark", text, "65001"},
        {"UTF-16 LE", utf16(text, false, true), "1200"},
        {"UTF-16 BE", utf16(text, true, true), "1201"},
        {"GBK", kv::text::utf8_to_gbk(text), "936"},
    };
    // The charset is left unset, so the code page has to be worked out from the bytes. The third
    // column of the cases is what the reader must report back, not something it is told.
    TextFormat f;
    f.split = TextFormat::Split::delimited;
    f.delimiter = ",";
    f.header = true;
    for (const auto& c : cases) {
        TextTable t;
        std::string message;
        ASSERT_EQ(read_text_table(c.bytes, f, t, message), TextError::none) << c.what << ": " << message;
        EXPECT_EQ(t.code_page, c.code_page) << c.what;
        EXPECT_EQ(t.names, (Fields{"名称", "数量"})) << c.what;
        // An ASSERT, as the next line indexes rows[0] and must not run on an empty table. The
        // count of one also shows that the header line went into the names and that the final LF
        // began no further row.
        ASSERT_EQ(t.rows.size(), 1u) << c.what;
        EXPECT_EQ(t.rows[0], (Fields{"苹果", "3"})) << c.what;
    }
    // A mark decides by itself, even with no text after it, and empty input counts as UTF-8. In
    // the last case 0xB0 is a continuation byte that cannot start a UTF-8 character, so the bytes
    // fall to GBK, where B0 A1 is one character.
    EXPECT_EQ(detect_code_page("\xFF\xFE"), "1200");
    EXPECT_EQ(detect_code_page(""), "65001");
    EXPECT_EQ(detect_code_page("\xB0\xA1"), "936");
}

TEST(TextTableTest, BytesThatAreNoTextAreRefused)
{
    // The lengths are spelled out because a string built from a plain literal ends at its first
    // NUL, which would cut the third and the last case short. In the surrogate case the units are
    // D800 and 0041: a high surrogate followed by a plain letter instead of its low half.
    const std::string bad[] = {
        std::string("\xFF\xFF\x80\x80", 4),         // no GBK sequence starts with 0xFF
        std::string("\xEF\xBB\xBF\xC3\x28", 5),     // marked UTF-8 that is not
        std::string("\xFF\xFE\x00\xD8\x41\x00", 6), // UTF-16 with a lone surrogate
        std::string("\xFF\xFE\x41", 3),             // odd UTF-16 length
        std::string("ab\0cd", 5),                   // NUL is no text
    };
    for (const auto& b : bad) {
        TextTable t;
        std::string message;
        // The default format names no charset, so these bytes must fail under whatever code page
        // is detected for them. A refusal also has to explain itself, hence the check on the
        // message.
        EXPECT_EQ(read_text_table(b, TextFormat{}, t, message), TextError::not_text);
        EXPECT_FALSE(message.empty());
    }
}

TEST(TextTableTest, LinesAreNeverCutAndEveryLineEndIsOne)
{
    const std::string long_line(1000, 'x');
    TextTable t;
    std::string message;
    // The five rows come from CR LF, CR alone, LF, a second LF right after it, and the end of the
    // text. CR LF has to count as one end, or an empty row would appear after "a"; the LF LF pair
    // does give an empty row, and "c" is a row without any line end.
    ASSERT_EQ(read_text_table("a\r\n" + long_line + "\rb\n\nc", TextFormat{}, t, message), TextError::none);
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.rows[1][0], long_line);
    EXPECT_EQ(t.rows[2][0], "b");
    EXPECT_EQ(t.rows[3][0], "");
    EXPECT_EQ(t.rows[4][0], "c");
    // A line end closes a line and does not start another, so "a\n" is one line, not "a" and an
    // empty one. Empty text has no lines at all.
    EXPECT_EQ(split_lines("a\n"), (Fields{"a"}));
    EXPECT_TRUE(split_lines("").empty());
}

TEST(TextTableTest, CuttingAtASeparator)
{
    struct Case {
        const char* line;
        const char* sep;
        Fields fields;
    };
    // The rules meet in " a  b " cut at a space: the leading space gives an empty first field, the
    // doubled one an empty field between a and b, and the trailing one nothing, so the result is
    // "", a, "", b. An empty line gives no fields, while an empty separator gives the whole line
    // as one field. A quote has meaning just at the start of a field, and none when the separator
    // itself contains a quote.
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,b,", ",", {"a", "b"}},            // a trailing separator adds no field
        {",a", ",", {"", "a"}},               // a leading one gives an empty first field
        {"a,,b", ",", {"a", "", "b"}},
        {"\"a,b\",c", ",", {"a,b", "c"}},      // a quoted field holds the separator
        {"690000000007,\"Bolt, M6 \"\"zinc\"\"\",9.59,\"2\"", ",",
         {"690000000007", "Bolt, M6 \"zinc\"", "9.59", "2"}},  // a doubled quote is one
        {"a,\"\",c", ",", {"a", "", "c"}},
        {"a,\"b\",", ",", {"a", "b"}},
        {"a,\"b,c", ",", {"a", "b,c"}},        // a quote never closed takes the rest
        {"\"a\"x,b", ",", {"ax", "b"}},        // after the closing quote, to the separator
        {"a\"b,c\"", ",", {"a\"b", "c\""}},  // a quote inside a field is text
        {"\"a b\" c", " ", {"a b", "c"}},
        {"\"甲||乙\"||丙", "||", {"甲||乙", "丙"}},
        {"a\"b\"c", "\"", {"a", "b", "c"}},   // a quote for separator reads no quotes
        {"", ",", {}},
        {"a,b", "", {"a,b"}},
        {"甲||乙||", "||", {"甲", "乙"}},
        {" a  b ", " ", {"", "a", "", "b"}},
        {"中文，逗号", "，", {"中文", "逗号"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_by_separator(c.line, c.sep), c.fields) << c.line << " at " << c.sep;
}

TEST(TextTableTest, CuttingIntoFixedWidths)
{
    struct Case {
        const char* line;
        const char* widths;
        Fields fields;
    };
    // Each width takes that many characters and what is left becomes one more field: "abcdefg" by
    // "2,3" gives ab, cde and the rest, fg. When nothing is left, as with "abcde", no extra field
    // is added, but a width the line is too short for still yields an empty one. A blank entry
    // between commas counts as width zero and keeps its empty field; a list that is empty or just
    // "0" leaves the line whole.
    const Case cases[] = {
        {"abcdefg", "2,3", {"ab", "cde", "fg"}},
        {"abcde", "2,3", {"ab", "cde"}},
        {"ab", "2,3", {"ab", ""}},              // fewer characters than the widths
        {"中文字段", "1,2", {"中", "文字", "段"}},  // widths count characters
        {"abc", "１，２", {"a", "bc"}},          // the list is made half-width
        {"abc", " 1 , 1 ", {"a", "b", "c"}},
        {"abcd", "1,,2", {"a", "", "bc", "d"}},
        {"abc", "", {"abc"}},
        {"abc", "0", {"abc"}},
        {"a|||b", "1", {"a", "|||b"}},          // a line's own "|||" is no cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_fixed_widths(c.line, c.widths), c.fields) << c.line << " by " << c.widths;
}

TEST(TextTableTest, HeaderNamesAreUniqueAndMissingOnesNumbered)
{
    TextFormat f;
    f.split = TextFormat::Split::delimited;
    f.delimiter = ",";
    f.header = true;
    TextTable t;
    std::string message;
    // The header names three columns but the row holds four values, so the table widens to four.
    // Missing names are numbered by position, counted from 1: the blank second becomes F2 and the
    // absent fourth F4. The second "a" is a repeat and takes a1.
    ASSERT_EQ(read_text_table("a,,a\n1,2,3,4\n", f, t, message), TextError::none);
    EXPECT_EQ(t.names, (Fields{"a", "F2", "a1", "F4"}));
    // A repeated name takes the first number after it that no name holds, a
    // full-width name counting as its half-width form.
    std::string many = "A";
    // With 20,000 columns of one name the expected names run A, A1 up to A19999. The size matters:
    // counting up from 1 again for each repeat would need about 200 million name lookups, so the
    // numbering has to remember where it stopped.
    Fields numbered = {"A"};
    for (int i = 1; i < 20000; ++i) {
        many += ",A";
        numbered.push_back("A" + std::to_string(i));
    }
    // Names are settled from left to right, and a name given out earlier counts as held. In the
    // first case the second "a" takes a1, so the real "a1" after it becomes a11; the next "a" gets
    // a2, the real "a2" becomes a21, and the last "a" finds a1 and a2 held and takes a3. In the
    // third, the blank second column wants F2, which the first holds, so it becomes F21, and the
    // last F2 has to go on to F22.
    const struct {
        std::string header;
        Fields names;
    } cases[] = {
        {"a,a,a1,a,a2,a", {"a", "a1", "a11", "a2", "a21", "a3"}},
        {"A,Ａ,Ａ,A1", {"A", "Ａ1", "Ａ2", "A11"}},
        {"F2,,x,F2", {"F2", "F21", "x", "F22"}},
        {many, numbered},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read_text_table(c.header + "\n", f, t, message), TextError::none);
        EXPECT_EQ(t.names, c.names) << c.header.substr(0, 40);
    }
    // Without a header line the names come from column_names, in order, and columns beyond that
    // list fall back to their numbered names. The line "1,2" is then data and not names.
    f.header = false;
    f.column_names = {"Drennik"};
    ASSERT_EQ(read_text_table("1,2\n", f, t, message), TextError::none);
    EXPECT_EQ(t.names, (Fields{"Drennik", "F2"}));
}

// A record reads what every other source reads: a value of up to 1 MB, values of up
// to 4 MB together, however many separators and other fields its line holds; past
// that it is refused, read whole or a line at a time, naming the record and the
// file, however its code page measures it; so is text with NUL characters, at once.
TEST(TextTableTest, AValueOrARecordPastTheBoundsAndNulBytesAreRefused)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvtextline-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::size_t most = kMaxValueBytes;
    const std::string chinese = kv::text::utf8_to_gbk("汉");  // two bytes in GBK, three in UTF-8
    // Sizes chosen to reach one bound at a time. `at` and `past` lie on either side of the limit
    // for a single value. A `wide` value is 921,600 bytes, under that limit, so four of them make
    // 3,686,400 bytes, within 4 MB, and five make 4,608,000, past it, without any one value being
    // too long.
    const std::string at(most, 'x'), past(most + 1, 'x'), wide(900 << 10, 'w');
    const std::string value_past = "第 2 条记录有一个值超过 1 MB，标签不能使用这么长的值";
    const std::string record_past = "第 2 条记录的值合起来超过 4 MB，标签不能使用这么长的记录";
    // Each case goes through the in-memory reader, the scan and the file loader, and all three
    // must give the same error. The refused value stands on the second line and there is no
    // header, so the messages speak of record 2.
    const struct {
        const char* what;
        std::string bytes;
        std::string charset;
        TextError error;
        std::string said;  // of the refusal, before the file's name
    } cases[] = {
        {"a value at the bound", "a\n" + at + "\nb\n", "", TextError::none, ""},
        {"a value at the bound among others", "a\nz," + at + ",y\nb\n", "", TextError::none, ""},
        {"two values at the bound", "a\n" + at + "," + at + "\nb\n", "", TextError::none, ""},
        {"four values of 900 KB", "a\n" + wide + "," + wide + "," + wide + "," + wide + "\n", "", TextError::none,
         ""},
        {"a value past the bound", "a\n" + past + "\nb\n", "", TextError::record_too_long, value_past},
        {"a value past the bound among short ones", "a\nz," + past + ",y\nb\n", "", TextError::record_too_long,
         value_past},
        {"five values of 900 KB", "a\n" + wide + "," + wide + "," + wide + "," + wide + "," + wide + "\n", "",
         TextError::record_too_long, record_past},
        {"a line of separators past what a record's text may hold", "a\n" + std::string(kMaxTextRecordBytes + 1, ','),
         "", TextError::record_too_long, record_past},
        {"last line past the bound", "a\n" + past, "", TextError::record_too_long, value_past},
        {"GBK value within the bound as bytes, past it as UTF-8",
         [&] {
             std::string s = "a\r\n";
             // Starts from the 3 bytes of "a\r\n" and adds 2 at a time, stopping at 1,048,577
             // bytes. The value is then 1,048,574 bytes in GBK, just within the bound, but its
             // 524,287 characters take 1,572,861 bytes in UTF-8, which is past it. The bound is
             // thus measured on the decoded text.
             while (s.size() < most)
                 s += chinese;
             return s + "\r\n";
         }(),
         "936", TextError::record_too_long, value_past},
        {"UTF-16 value past the bound",
         utf16("a\n" + std::string(most / 2, 'y') + "汉" + std::string(most / 2, 'y'), false, true), "",
         TextError::record_too_long, value_past},
        {"NUL bytes", std::string(3 * most, '\0'), "", TextError::not_text, "空字符（NUL）"},
        {"NUL bytes after a line", "name\n" + std::string(3 * most, '\0'), "", TextError::not_text, "空字符（NUL）"},
        // The whole-file reader decodes the file before it cuts it: a later byte of
        // no text is the fault both readers name.
        {"a value past the bound, then a byte of no UTF-8", "a\n" + past + "\n\xC3\x28\n", "65001",
         TextError::not_text, "代码页 65001"},
        {"a value past the bound, then a byte of no GBK", "a\n" + past + "\n\xFF\n", "936", TextError::not_text,
         "代码页 936"},
        {"a value past the bound, then an odd UTF-16 byte",
         utf16("a\n" + std::string(most + 1, 'y') + "\n", false, true) + "z", "", TextError::not_text,
         "代码页 1200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextFormat f;
        f.split = TextFormat::Split::delimited;
        f.delimiter = ",";
        f.charset = c.charset;
        TextTable t;
        std::string message;
        EXPECT_EQ(read_text_table(c.bytes, f, t, message), c.error) << message.substr(0, 300);
        // For cases that read, `said` is empty, and finding an empty string succeeds at position
        // 0, so this check has effect just for refusals.
        EXPECT_NE(message.find(c.said), std::string::npos) << message.substr(0, 300);
        const std::string path = (dir / "data.txt").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the scan opens it. Truncating lets all the cases share one path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        TextFileShape shape;
        EXPECT_EQ(scan_text_file(path, f, shape, message), c.error) << message.substr(0, 300);
        // A refusal for length puts the path straight after its text, so both are matched as one
        // string. A not_text message holds the path elsewhere, and the separate find further down
        // checks for it.
        const std::string said_of_file = c.said + (c.error == TextError::record_too_long ? "：" + path : "");
        EXPECT_NE(message.find(said_of_file), std::string::npos) << message.substr(0, 300);
        EXPECT_EQ(load_text_file(path, f, t, message), c.error);
        EXPECT_NE(message.find(said_of_file), std::string::npos) << message.substr(0, 300);
        if (c.error != TextError::none) {
            EXPECT_NE(message.find(path), std::string::npos) << message.substr(0, 300);
        }
        // Whole lines of no separator: the line is the value.
        if (c.error == TextError::none) {
            TextFormat lines;
            lines.charset = c.charset;
            // With no separator the commas are part of the value, so a line within bounds when cut
            // may be too long whole: "z," + at + ",y" is 4 bytes over. Just the case whose line is
            // the bare value still reads. Its name is compared as a std::string because comparing
            // the char pointers would compare addresses.
            EXPECT_EQ(read_text_table(c.bytes, lines, t, message), std::string(c.what) == "a value at the bound"
                                                                        ? TextError::none
                                                                        : TextError::record_too_long);
        }
    }
    std::filesystem::remove_all(dir);
}

// A spreadsheet writes a cell holding a line break as a quoted field across lines:
// the record runs on to the closing quote, read whole or a line at a time, in
// every code page; a quote never closed leaves the record at its own line, and
// lines without quotes are records of their own.
TEST(TextTableTest, AQuotedFieldRunsAcrossLineEndsToItsClosingQuote)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvtextrecords-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::size_t most = kMaxValueBytes;
    const struct {
        const char* what;
        std::string text;  // UTF-8
        std::string separator;
        // The expected fields after quotes are resolved. In the case whose lines are cut again,
        // the doubled quotes further on never close the first quote, so the record ends as "a" at
        // its own line and reading resumes at the second line. There the field ""c"" opens and
        // closes at once, and what follows up to the line end is plain text: c"".
        std::vector<Fields> rows;
    } cases[] = {
        {"LF, as LibreOffice writes on Linux", "1,\"one\ntwo\",x\n2,b,y\n", ",",
         {{"1", "one\ntwo", "x"}, {"2", "b", "y"}}},
        {"CR LF lines with an LF in the cell, as Python's csv writes",
         "1,\"one\ntwo\",x\r\n2,b,y\r\n", ",", {{"1", "one\ntwo", "x"}, {"2", "b", "y"}}},
        {"a CR LF inside the cell is kept", "1,\"one\r\ntwo\"\r\n2\r\n", ",", {{"1", "one\r\ntwo"}, {"2"}}},
        {"empty lines and doubled quotes inside", "\"a\n\n\"\"b\"\",\nc\",d\nz\n", ",",
         {{"a\n\n\"b\",\nc", "d"}, {"z"}}},
        {"a field after the closing quote on the next line", "a,\"x\ny\"tail,b\n", ",", {{"a", "x\nytail", "b"}}},
        {"a quote inside an unquoted field opens nothing", "a\"b,c\nd,e\n", ",", {{"a\"b", "c"}, {"d", "e"}}},
        {"a quote never closed takes the rest of its line", "1,\"open\n2,b\n3,c", ",",
         {{"1", "open"}, {"2", "b"}, {"3", "c"}}},
        {"a value at the bound across lines", "\"" + std::string(most - 2, 'x') + "\ny\"\n2\n", ",",
         {{std::string(most - 2, 'x') + "\ny"}, {"2"}}},
        {"quotes that each line closes and opens again make one record", "a\",b,\"c\na\",b,\"c\na\",b,\"c\n", ",",
         {{"a\"", "b", "c\na", "b", "c\na", "b", "c"}}},
        {"a quote opened after one that closed, never closed, ends at its own line",
         "x,\"a\nb\",c,\"d\ne\nf", ",", {{"x", "a\nb", "c", "d"}, {"e"}, {"f"}}},
        {"the lines after a quote never closed are cut again", "\"a\nb,\"\"c\"\"\n\"\"d\"\"\n", ",",
         {{"a"}, {"b", "c\"\""}, {"d\"\""}}},
        {"a separator of two characters", "a||\"b||\nc\"||d\n", "||", {{"a", "b||\nc", "d"}}},
        {"a tab", "a\t\"b\nc\"\n", "\t", {{"a", "b\nc"}}},
        {"a separator that holds a quote reads no quotes", "a\",\"b\nc\n", "\",\"", {{"a", "b"}, {"c"}}},
    };
    for (const auto& c : cases) {
        // The texts are ASCII, so their bytes under 936 and 65001 are the same and just the named
        // code page differs, while 1200 puts a zero byte after each character. A search for quotes
        // or line ends on raw bytes would have to handle both layouts.
        for (const char* charset : {"65001", "936", "1200"}) {
            SCOPED_TRACE(std::string(c.what) + ", code page " + charset);
            const std::string bytes = std::string(charset) == "936"    ? kv::text::utf8_to_gbk(c.text)
                                      : std::string(charset) == "1200" ? utf16(c.text, false, true)
                                                                       : c.text;
            TextFormat f;
            f.split = TextFormat::Split::delimited;
            f.delimiter = c.separator;
            f.charset = charset;
            TextTable t;
            std::string message;
            ASSERT_EQ(read_text_table(bytes, f, t, message), TextError::none) << message;
            EXPECT_EQ(t.rows, c.rows);
            const std::string path = (dir / "data.csv").string();
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            TextFileShape shape;
            ASSERT_EQ(scan_text_file(path, f, shape, message), TextError::none) << message;
            EXPECT_EQ(shape.rows, int64_t(c.rows.size()));
            // Whole records for a reader that cuts them later, as the window does.
            TextFormat whole;
            // quoted_for makes the reader join lines that belong to one quoted field, using this
            // separator to tell where fields begin, but it hands the record over uncut with its
            // quotes still in place. Cutting it afterwards with the same separator must give the
            // rows the delimited format gave; another separator could place the quotes
            // differently.
            whole.quoted_for = c.separator;
            whole.charset = charset;
            TextLineReader lines;
            ASSERT_EQ(lines.open(path, whole, message), TextError::none) << message;
            std::vector<Fields> read;
            // next() returns false both at the end of the file and on a failure, so error() has to
            // be asked after the loop before the records can be relied on.
            for (std::string record; lines.next(record);)
                read.push_back(split_by_separator(record, c.separator));
            EXPECT_EQ(lines.error(), TextError::none) << lines.message();
            EXPECT_EQ(read, c.rows);
        }
    }
    // Lines are records still where nothing is cut at a separator.
    TextTable t;
    std::string message;
    // With neither a delimited split nor quoted_for a quote is an ordinary character, so the line
    // break inside the quotes ends the record and both quotes stay in the values.
    ASSERT_EQ(read_text_table("\"a\nb\"\n", TextFormat{}, t, message), TextError::none);
    EXPECT_EQ(t.rows, (std::vector<Fields>{{"\"a"}, {"b\""}}));
    TextFormat fixed;
    fixed.split = TextFormat::Split::fixed;
    fixed.widths = "2";
    ASSERT_EQ(read_text_table("\"a\nb\"\n", fixed, t, message), TextError::none);
    EXPECT_EQ(t.rows, (std::vector<Fields>{{"\"a"}, {"b\""}}));
    std::filesystem::remove_all(dir);
}

// A quoted field runs to its closing quote however long it is: a record whose values
// then pass the bounds of every source is refused whole, read whole, a line at a
// time or as whole records cut later, naming the record (counted after the header
// line) and the file; it is never cut into records of its lines. A quote that never
// closes takes the rest of its line, however far the text runs after it.
TEST(TextTableTest, AQuotedRecordPastTheBoundsIsRefusedWholeNamingItsRecordAndTheFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvtextbound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // `bytes` of text with a line break every 1,000 characters.
    const auto broken = [](std::size_t bytes) {
        std::string s;
        while (s.size() < bytes)
            s += s.size() % 1000 == 999 ? '\n' : 'x';
        return s;
    };
    const std::string value_past = "有一个值超过 1 MB，标签不能使用这么长的值：";
    const std::string record_past = "的值合起来超过 4 MB，标签不能使用这么长的记录：";
    std::string never_closed = "a\n\"x\n";
    std::size_t lines_after = 0;
    // Goes on until the text after the open quote is longer than a record's text may be, so the
    // search for a closing quote has to be given up. Each pass adds one line of 1,000 bytes, and
    // lines_after counts them: all of them must come back as records of their own, besides "a" and
    // the line with the open quote.
    for (; never_closed.size() <= kMaxTextRecordBytes + 1000; ++lines_after)
        never_closed += std::string(999, 'y') + "\n";
    const std::string wide = "\"" + broken(900 << 10) + "\"";
    const struct {
        const char* what;
        std::string text;
        bool header;
        std::string said;           // of the refusal, before the file's name; empty: read
        // Left out, and so zero, for the cases that are refused, where no count is compared.
        std::size_t records = 0;    // when read
    } cases[] = {
        {"three records, the second a 4 MB field with a line break every 1,000 characters",
         "R-1,a\nR-2,\"" + broken(4 << 20) + "\"\nR-3,c\n", false, "数据源 Text 的第 2 条记录" + value_past},
        {"the same after a header line", "R-1,a\nR-2,\"" + broken(4 << 20) + "\"\nR-3,c\n", true,
         "数据源 Text 的第 1 条记录" + value_past},
        {"one quoted field of 1,048,577 bytes followed by three records",
         "\"" + broken(kMaxValueBytes + 1) + "\"\nA,1\nB,2\nC,3\n", false, "数据源 Text 的第 1 条记录" + value_past},
        {"one quoted field of 1,048,576 bytes followed by three records",
         "\"" + broken(kMaxValueBytes) + "\"\nA,1\nB,2\nC,3\n", false, "", 4},
        {"five quoted values of 900 KB across lines", "A,1\n" + wide + "," + wide + "," + wide + "," + wide + "," + wide +
         "\nB,2\n", false, "数据源 Text 的第 2 条记录" + record_past},
        {"four of them", "A,1\n" + wide + "," + wide + "," + wide + "," + wide + "\nB,2\n", false, "", 3},
        {"a field that closes past what a record's text may hold",
         "a\n\"" + broken(kMaxTextRecordBytes + 1000) + "\"\nb\n", false, "数据源 Text 的第 2 条记录" + record_past},
        {"a field past what a record's text may hold that never closes", never_closed, false, "",
         2 + lines_after},
    };
    TextFormat delimited;
    delimited.split = TextFormat::Split::delimited;
    delimited.delimiter = ",";
    TextFormat whole;  // whole records, cut later, as a print run reads them
    whole.quoted_for = ",";
    for (const auto& c : cases)
        for (const TextFormat& form : {delimited, whole}) {
            SCOPED_TRACE(std::string(c.what) + (form.quoted_for.empty() ? ", delimited" : ", whole records"));
            TextFormat f = form;
            // A copy, as the loop's format is const and shared by all the cases. With the header
            // on, the line R-1 supplies names and is not counted, so the oversized R-2 is reported
            // as record 1 instead of record 2.
            f.header = c.header;
            const std::string path = (dir / "bound.csv").string();
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
            const TextError expected = c.said.empty() ? TextError::none : TextError::record_too_long;
            TextTable t;
            std::string message;
            EXPECT_EQ(load_text_file(path, f, t, message), expected) << message.substr(0, 300);
            EXPECT_NE(message.find(c.said.empty() ? "" : c.said + path), std::string::npos) << message.substr(0, 300);
            if (expected == TextError::none)
                EXPECT_EQ(t.rows.size(), c.records - (c.header ? 1 : 0));
            else
                EXPECT_TRUE(t.rows.empty());
            TextFileShape shape;
            EXPECT_EQ(scan_text_file(path, f, shape, message), expected) << message.substr(0, 300);
            EXPECT_NE(message.find(c.said.empty() ? "" : c.said + path), std::string::npos) << message.substr(0, 300);
            TextLineReader lines;
            // Opening succeeds even for the files that will be refused: the length of a record
            // shows up while reading, so the refusal arrives through next() returning false and
            // then error() and message().
            ASSERT_EQ(lines.open(path, f, message), TextError::none) << message;
            std::size_t n = 0;
            for (std::string record; lines.next(record);)
                ++n;
            EXPECT_EQ(lines.error(), expected);
            if (expected == TextError::none)
                EXPECT_EQ(n, c.records);
            else
                EXPECT_NE(lines.message().find(c.said + path), std::string::npos) << lines.message().substr(0, 300);
            // The text after a quote past the bound that never closes is read once more.
            EXPECT_LE(lines.bytes_cut(), 3 * c.text.size());
        }
    std::filesystem::remove_all(dir);
}

// However its quotes fall, each byte of a text is cut into records a bounded number
// of times: here every line closes the quote the line before opened and opens a new
// one, and after a quote that never closes every line opens one that closes.
TEST(TextTableTest, EachByteIsCutABoundedNumberOfTimesHoweverTheQuotesFall)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvtextonce-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string chained, doubled = "\"open\n";
    // Each added line is 8 bytes, so both texts are about 1.6 MB. In `chained` the quote opened at
    // the end of a line is closed on the next one, which ties all the lines into a single record.
    // In `doubled` the quotes after the first come in pairs, which inside a quoted field stand for
    // a literal quote, so the first never closes: one record for its line plus 200,000 more.
    for (int i = 0; i < 200000; ++i) {
        chained += "a\",b,\"c\n";
        doubled += "x,\"\"y\"\"\n";
    }
    const struct {
        const char* what;
        std::string text;
        std::size_t records;
    } cases[] = {
        {"200,000 lines each closing a quote and opening one", chained, 1},
        {"a quote never closed before 200,000 lines of doubled quotes", doubled, 200001},
    };
    TextFormat delimited;
    delimited.split = TextFormat::Split::delimited;
    delimited.delimiter = ",";
    TextFormat whole;
    whole.quoted_for = ",";
    for (const auto& c : cases)
        for (const TextFormat& f : {delimited, whole}) {
            SCOPED_TRACE(std::string(c.what) + (f.quoted_for.empty() ? ", delimited" : ", whole records"));
            const std::string path = (dir / "chain.csv").string();
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
            TextLineReader lines;
            std::string message;
            ASSERT_EQ(lines.open(path, f, message), TextError::none) << message;
            TextFileShape shape;
            // Scans through the reader opened above rather than through the path, so that its
            // bytes_cut() can be read afterwards.
            ASSERT_EQ(scan_text_lines(lines, f, shape, message), TextError::none) << message;
            EXPECT_EQ(shape.rows, int64_t(c.records));
            // Caps the work at two passes over the text, about 3.2 MB. Starting again from the
            // head of the record with every line added to it would cost some 160 billion bytes for
            // the chained text, so this count catches a slip into quadratic time without depending
            // on a clock.
            EXPECT_LE(lines.bytes_cut(), 2 * c.text.size());
            TextTable t;
            ASSERT_EQ(read_text_table(c.text, f, t, message), TextError::none) << message;
            EXPECT_EQ(t.rows.size(), c.records);
        }
    std::filesystem::remove_all(dir);
}

TEST(TextTableTest, MissingFileFolderInPlaceOfAFileAndHugeFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvtext-" + std::to_string(::getpid()));
    // Makes a directory whose name looks like a text file, so the path exists but cannot be read
    // as one. That must be told apart from a path that does not exist.
    std::filesystem::create_directories(dir / "sub.txt");
    TextTable t;
    std::string message;
    EXPECT_EQ(load_text_file((dir / "none.txt").string(), TextFormat{}, t, message), TextError::missing);
    EXPECT_EQ(load_text_file((dir / "sub.txt").string(), TextFormat{}, t, message), TextError::unreadable);
    EXPECT_FALSE(message.empty());
    { std::ofstream(dir / "huge.txt").close(); }
    std::filesystem::resize_file(dir / "huge.txt", kMaxTextFileBytes + 1);  // sparse: nothing is written
    // The file is one byte over the limit and would read as all NULs, which elsewhere is refused
    // as not_text. Getting too_large instead shows that the size is judged ahead of the content.
    EXPECT_EQ(load_text_file((dir / "huge.txt").string(), TextFormat{}, t, message), TextError::too_large);
    std::filesystem::remove_all(dir);
}

TEST(TextTableTest, SchemaIniSectionsAreReadAndTheFileLeftAlone)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvschema-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string ini =
        "[other.txt]\r\nFormat=TabDelimited\r\n\r\n[Data.TXT]\r\nColNameHeader=False\r\nFormat=FixedLength\r\n"
        "CharacterSet=ANSI\r\nCol1=Code Text Width 3\r\nCol2=\"Long Name\" Text Width 4\r\n";
    { std::ofstream(dir / "schema.ini", std::ios::binary) << ini; }
    // Taken after the block above has closed the stream, so the write time is final. The
    // comparison at the end then catches even a rewrite with identical bytes.
    const auto before = std::filesystem::last_write_time(dir / "schema.ini");

    auto f = read_schema_ini(dir.string(), "Data.TXT");
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->header);
    EXPECT_EQ(f->split, TextFormat::Split::fixed);
    EXPECT_TRUE(f->trim_fixed);
    // The widths of Col1 and Col2 are gathered into the same comma list that split_fixed_widths
    // takes, and the quotes around "Long Name" are dropped from the column's name. ANSI is read as
    // code page 936.
    EXPECT_EQ(f->widths, "3,4");
    EXPECT_EQ(f->charset, "936");
    EXPECT_EQ(f->column_names, (Fields{"Code", "Long Name"}));
    auto other = read_schema_ini(dir.string(), "other.txt");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->delimiter, "\t");
    // The [other.txt] section says nothing about a header line, so this is the default for a
    // section found. A file without a section gives no format at all, as the check after it shows.
    EXPECT_TRUE(other->header);
    EXPECT_FALSE(read_schema_ini(dir.string(), "none.txt").has_value());

    std::ifstream in(dir / "schema.ini", std::ios::binary);
    // The extra parentheses round the first argument keep this from being parsed as the
    // declaration of a function.
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, ini);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "schema.ini"), before);
    std::filesystem::remove_all(dir);
}

// A UTF-16 LE file of n ASCII characters, then a character outside the BMP, then a
// CR LF: n picks where a read of whole chunks cuts the surrogate pair or the line end.
std::string utf16_le_with_pair_at(std::size_t n)
{
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < n; ++i)
        out += std::string("a\0", 2);
    out += "\x3D\xD8\x00\xDE";  // U+1F600
    out += std::string("\r\0\n\0z\0", 6);
    return out;
}

TEST(TextTableTest, RowsReadALineAtATimeThroughTheConnectionAreTheWholeFilesTable)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvlines-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    constexpr std::size_t chunk = std::size_t(64) << 10;  // the reader's buffer
    const std::string gbk = kv::text::utf8_to_gbk("名称,数量\r\n苹果,3\r\n");
    // Several cases are sized against `chunk`. With 65,535 letters in front, the CR is the last
    // byte of the first 65,536 and its LF the first byte of the next read, so a reader that forgot
    // the CR between reads would see an extra empty line. In the same way the first byte of a GBK
    // character ends one read and its second byte starts the next.
    const std::pair<const char*, std::string> cases[] = {
        {"a quoted field holding a line break", "\"a\nb\",1\r\nc,2\r\n"},
        {"a last line without its line end", "a,1\r\nb,2"},
        {"CR alone, LF alone and empty lines", "x\ry\n\n\r\nz,,\r"},
        {"a byte no UTF-8 has: the file reads as GBK", "ok,1\r\n\xE9x,2\r\n"},
        {"GBK", gbk},
        {"a byte no code page has", std::string("ok\n\xFF\n")},
        {"a NUL", std::string("a\0b\n", 4)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "名称,数量\n苹果,3\n"},
        {"the mark alone", "\xEF\xBB\xBF"},
        {"nothing", ""},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0,\0b\0\r\0\n\0c", 13)},
        {"UTF-16 of an odd length", std::string("\xFF\xFE" "a\0b", 5)},
        {"UTF-16 of an odd length after a quoted line break", std::string("\xFF\xFE\"\0a\0\n\0b\0\"\0\n\0c", 15)},
        {"UTF-16 of an odd length within a quoted line break", std::string("\xFF\xFE\"\0a\0\n\0b\0c", 11)},
        {"UTF-16 ending in half a pair", std::string("\xFF\xFE" "a\0\x3D\xD8", 6)},
        {"a surrogate pair across a read", utf16_le_with_pair_at(chunk / 2 - 1)},
        {"a UTF-16 CR LF across a read", utf16_le_with_pair_at(chunk / 2 - 3)},
        {"CR LF split by a read of UTF-8", std::string(chunk - 1, 'u') + "\r\nnext\r\n"},
        {"a GBK character split by a read", std::string(chunk - 1, 'g') + kv::text::utf8_to_gbk("苹果\n")},
        {"a line three reads long", std::string(3 * chunk, 'l') + ",1\nshort"},
        {"a bad byte after the first read", std::string(chunk + 10, 'b') + "\n\xFF\n"},
    };
    TextFormat comma;
    comma.split = TextFormat::Split::delimited;
    comma.delimiter = ",";
    comma.header = true;
    TextFormat whole_lines;
    whole_lines.column_names = {"Line"};
    TextFormat fixed;
    fixed.split = TextFormat::Split::fixed;
    fixed.widths = "1,2";
    const std::pair<const char*, TextFormat> formats[] = {
        {"comma, header", comma}, {"whole lines", whole_lines}, {"fixed widths", fixed}};
    for (const auto& [what, bytes] : cases)
        for (const auto& [form, format] : formats) {
            SCOPED_TRACE(std::string(what) + ", " + form);
            { std::ofstream(dir / "f.txt", std::ios::binary | std::ios::trunc) << bytes; }
            const std::string path = (dir / "f.txt").string();
            TextTable whole;
            std::string message;
            // The table loaded whole is the yardstick: no expected rows are written out here, and
            // the scan, the count query and the cursor are each compared with this result,
            // including whether it fails.
            const TextError read = load_text_file(path, format, whole, message);
            TextFileShape shape;
            EXPECT_EQ(scan_text_file(path, format, shape, message), read);

            DbConnection c;
            ASSERT_TRUE(c.open(text_driver_connection_string(dir.string() + "/"))) << c.last_error();
            // The format is tied to the file's name on this connection and has to be set before
            // the queries below, which name the file as their table.
            c.set_text_format("f.txt", format);
            DbRecordSet count;
            count.set_connection(c);
            const bool counted = count.open("select count(*) from [f.txt]");
            std::unique_ptr<RowCursor> rows = c.open_cursor("select * from [f.txt]");
            // A file that cannot be read whole must fail when the query is opened, not after some
            // rows have been handed out. The case with a bad byte beyond the first 64 KB needs
            // this: its first line alone would read without trouble.
            if (read != TextError::none) {
                EXPECT_FALSE(counted);
                EXPECT_FALSE(rows);
                continue;
            }
            ASSERT_TRUE(counted) << count.last_error();
            EXPECT_EQ(count.field_long(0), int64_t(whole.rows.size()));
            EXPECT_EQ(shape.code_page, whole.code_page);
            EXPECT_EQ(shape.rows, int64_t(whole.rows.size()));
            ASSERT_TRUE(rows) << c.last_error();
            Fields names;
            for (const Column& column : rows->columns())
                names.push_back(column.name);
            EXPECT_EQ(names, whole.names);
            std::vector<Value> row;
            std::size_t n = 0;
            for (; rows->next(row); ++n) {
                // Stops the test if the cursor gives more rows than the table holds, before
                // rows[n] is indexed. Too few rows show up in the count compared after the loop.
                ASSERT_LT(n, whole.rows.size());
                ASSERT_EQ(row.size(), whole.names.size()) << "row " << n;
                for (std::size_t f = 0; f < row.size(); ++f) {
                    // A cursor row is as wide as the table, so fields its line does not have are
                    // null, while fields that are there but empty are text. In "x\ry\n\n\r\nz,,\r"
                    // with commas and a header, the columns are x and F2: the row "y" has null in
                    // F2, whereas "z,," has an empty text there.
                    if (f < whole.rows[n].size()) {
                        EXPECT_EQ(row[f].kind, ValueKind::text) << "row " << n << " field " << f;
                        EXPECT_EQ(row[f].text, whole.rows[n][f]) << "row " << n << " field " << f;
                    } else {
                        EXPECT_EQ(row[f].kind, ValueKind::null) << "row " << n << " field " << f;
                    }
                }
            }
            EXPECT_EQ(rows->error(), "");
            EXPECT_EQ(n, whole.rows.size());
        }
    std::filesystem::remove_all(dir);
}

TEST(TextTableTest, ALineReaderStartsAgainFromItsFirstLineAfterTheFileIsReplaced)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kvrewind-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "r.txt";
    { std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" "one\r\ntwo"; }
    TextLineReader lines;
    std::string message;
    ASSERT_EQ(lines.open(path.string(), "", message), TextError::none) << message;
    std::string line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "one");
    // Saved anew as editors do, under the same name: the open reader keeps the file it read.
    { std::ofstream(dir / "new.txt", std::ios::binary) << "other\n"; }
    // Renaming over the path changes which file the name leads to, while a file already open goes
    // on showing the old content. Opening the path again in rewind() would give "other" instead.
    std::filesystem::rename(dir / "new.txt", path);
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass rewinds after a single line was read, the second after the end was
        // reached, so the end state has to be cleared too. "one" must come back without the byte
        // order mark both times, which means the mark is skipped again after each rewind.
        ASSERT_TRUE(lines.rewind());
        Fields read;
        while (lines.next(line))
            read.push_back(line);
        EXPECT_EQ(read, (Fields{"one", "two"}));
        EXPECT_EQ(lines.error(), TextError::none);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kv::ado
