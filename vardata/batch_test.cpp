// Batch generation, the batch data file and the text export.

#include "barcode/linear/check_digits.h"
#include "platform/text/encoding.h"
#include "vardata/batch_export.h"
#include "vardata/batch_file.h"
#include "vardata/batch_generate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kv::vardata {
namespace {

using Values = std::vector<std::string>;

// Builds a request from the fields the tests vary. copies counts the extra ones: 1 means each
// value appears twice.
BatchRequest request(std::string start, int type, std::int64_t count, std::int64_t copies = 0,
                     BatchMode mode = BatchMode::up, bool check = false, std::int64_t step = 1)
{
    BatchRequest r;
    r.start = std::move(start);
    r.type = type;
    r.count = count;
    r.copies = copies;
    r.mode = mode;
    r.check_on = check;
    r.step = step;
    return r;
}

TEST(BatchGenerate, SeriesTable)
{
    // Interleaved digits come in pairs, so the full length must be even. "1234" with a check digit
    // would have five digits, so a zero goes in front and the check digit is worked out over
    // "01234". Without a check digit, "123" becomes "0123".
    const std::string i25 = "01234" + mod10_check_digit("01234");
    const std::string i25b = "01235" + mod10_check_digit("01235");
    // Two hundred nines fit no built-in integer; adding 1 must carry through every digit and make
    // the text one longer.
    const std::string big(200, '9');
    // below_zero is false in all these cases, the countdown 20, 15, 10 included; the next test
    // covers the other outcome.
    struct Case {
        const char* what;
        BatchRequest req;
        Values expected;
        bool below_zero;
    };
    // Count 0 still gives the start value. Copy mode with count 4 and copies 2 gives six equal
    // values, not twelve. Base 26 has no zero, so Z is followed by AA, where base 36 goes on to
    // 10. The reduced alphabets step over the letters they leave out: H to J, T to V, N to P.
    const Case cases[] = {
        {"decimal, copies 1", request("001", 1000, 3, 1), {"001", "001", "002", "002", "003", "003"}, false},
        {"copy mode", request("ABC", 15, 4, 2, BatchMode::copy), {"ABC", "ABC", "ABC", "ABC", "ABC", "ABC"}, false},
        {"count 0", request("7", 1000, 0, 1), {"7", "7"}, false},
        {"count 1", request("7", 1000, 1), {"7"}, false},
        {"2 of 5 with check, even start", request("1234", 10, 2, 0, BatchMode::up, true), {i25, i25b}, false},
        {"2 of 5 without check, odd start", request("123", 10, 2), {"0123", "0124"}, false},
        {"Code 39 without check counts in base 36", request("A9", 13, 2), {"A9", "AA"}, false},
        {"Code 39 start outside base 36 repeats", request("A-1", 13, 3), {"A-1", "A-1", "A-1"}, false},
        {"hexadecimal", request("FE", 1001, 3), {"FE", "FF", "100"}, false},
        {"base 26", request("Z", 1002, 2), {"Z", "AA"}, false},
        {"base 36", request("Z", 1003, 2), {"Z", "10"}, false},
        {"base 32 without I L O Q", request("H", 1004, 2), {"H", "J"}, false},
        {"base 32 without I O Q U", request("T", 1005, 2), {"T", "V"}, false},
        {"base 34 without I O", request("N", 1006, 2), {"N", "P"}, false},
        {"step 5 counting down", request("20", 1000, 3, 0, BatchMode::down, false, 5), {"20", "15", "10"}, false},
        {"200-digit start", request(big, 1000, 2), {big, "1" + std::string(200, '0')}, false},
    };
    for (const Case& c : cases) {
        const BatchValues v = generate_batch_values(c.req);
        EXPECT_EQ(v.values, c.expected) << c.what;
        EXPECT_EQ(v.fell_below_zero, c.below_zero) << c.what;
    }
}

TEST(BatchGenerate, CountingDownStopsAtZero)
{
    // Ten values are asked for but only 5 to 0 exist, so six come back and the flag reports that
    // the series ended early.
    const BatchValues v = generate_batch_values(request("5", 1000, 10, 0, BatchMode::down));
    EXPECT_EQ(v.values, (Values{"5", "4", "3", "2", "1", "0"}));
    EXPECT_TRUE(v.fell_below_zero);
}

TEST(BatchGenerate, CheckDigitFamiliesAppendTheirDigits)
{
    BatchRequest ean = request("690123456789", 24, 2);
    // The start's check digit is passed in, as the request needs it here, yet the second value
    // must get a digit of its own, worked out for 690123456790.
    ean.check_text = batch_start_check_digit(24, ean.start, false);
    const BatchValues e = generate_batch_values(ean);
    ASSERT_EQ(e.values.size(), 2u);
    EXPECT_EQ(e.values[0], "690123456789" + std::to_string(check_digit_for_type(24, "690123456789")));
    EXPECT_EQ(e.values[1], "690123456790" + std::to_string(check_digit_for_type(24, "690123456790")));

    const BatchValues g = generate_batch_values(request("0061414100000", 38, 2));
    EXPECT_EQ(g.values[1], "0061414100001" + mod10_check_digit_weighted("0061414100001"));

    // AZ counts on to B0 in base 36 first; the check character is then taken from the new text,
    // not carried over.
    const BatchValues c39 = generate_batch_values(request("AZ", 13, 2, 0, BatchMode::up, true));
    EXPECT_EQ(c39.values, (Values{"AZ" + code39_check_char("AZ"), "B0" + code39_check_char("B0")}));
}

// An empty result means the length is accepted. Type 1000 has no fixed length, so a single digit
// passes.
TEST(BatchGenerate, LengthChecks)
{
    EXPECT_EQ(batch_length_problem(24, "12345678901", "", ""), "长度不对！应为12个数字。");
    EXPECT_EQ(batch_length_problem(24, "123456789012", "", ""), "");
    EXPECT_EQ(batch_length_problem(37, "1234", "", ""), "长度不对！应为17个数字。");
    EXPECT_NE(batch_length_problem(45, "12345678", "A", "CD"), "");
    // The spaces around AB do not count towards the length of the prefix, while the single letter
    // in the line above is refused.
    EXPECT_EQ(batch_length_problem(45, "12345678", " AB ", "CD"), "");
    EXPECT_EQ(batch_length_problem(1000, "1", "", ""), "");
}

TEST(BatchGenerate, StartCheckDigit)
{
    // Eleven digits are one too few for this type, so there is no digit to show yet.
    EXPECT_EQ(batch_start_check_digit(24, "12345678901", false), "");
    EXPECT_EQ(batch_start_check_digit(24, "690123456789", false),
              std::to_string(check_digit_for_type(24, "690123456789")));
    EXPECT_EQ(batch_start_check_digit(13, "AB", false), "");
    EXPECT_EQ(batch_start_check_digit(13, "AB", true), code39_check_char("AB"));
    // The space is dropped, and a zero goes in front for the same even-length rule as in the
    // series table.
    EXPECT_EQ(batch_start_check_digit(10, "12 34", true), mod10_check_digit("01234"));
    EXPECT_EQ(batch_start_check_digit(1000, "12", true), "");
}

TEST(BatchGenerate, EqualLengthAndShuffle)
{
    // The longest value sets the width, wherever it stands in the list, so counting up and
    // counting down are both tried.
    Values up{"98", "99", "100"};
    equalise_batch_lengths(up);
    EXPECT_EQ(up, (Values{"098", "099", "100"}));
    Values down{"100", "99", "98"};
    equalise_batch_lengths(down);
    EXPECT_EQ(down, (Values{"100", "099", "098"}));

    // A fixed seed makes the run repeatable.
    std::mt19937 random(1);
    Values two{"1", "2"};
    shuffle_batch_values(two, random);
    // A list of two is expected back in its original order.
    EXPECT_EQ(two, (Values{"1", "2"}));
    Values many{"1", "2", "3", "4", "5", "6"};
    Values shuffled = many;
    shuffle_batch_values(shuffled, random);
    // Sorting shows that no value was lost or doubled; the new order itself is not checked.
    Values sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, many);
}

TEST(BatchGenerate, Decoration)
{
    EXPECT_EQ(decorate_batch_value("1", "AB", "CD", "", ""), "AB1CD");
    // The list "2,2" cuts after two digits and again after two more, and the remaining 56 forms
    // the last group. Prefix and suffix are added outside the grouping, with no separator next to
    // them.
    EXPECT_EQ(decorate_batch_value("123456", "AB", "CD", "2,2", "-"), "AB12-34-56CD");
}

// Three ticked rows that give three records: row 1 counts twice, row 2 once, and row 3 has the
// quantity "x", which is no number and writes nothing. The values hold a comma, quotes and a space
// so that different separators clash with different cells.
BatchGrid sample_grid()
{
    BatchGrid g;
    g.resize(4, 4);
    const char* head[] = {"启用", "数量", "名称", "编号"};
    for (int c = 0; c < 4; ++c) {
        g.at(0, c).text = head[c];
        g.at(0, c).align = CellAlign::centre;
    }
    const char* rows[3][3] = {{"2", "苹果", "A,1"}, {"1", "say \"hi\"", "B"}, {"x", "skip", "C"}};
    for (int r = 1; r < 4; ++r) {
        g.at(r, 0).checked = true;
        g.at(r, 1).text = rows[r - 1][0];
        g.at(r, 2).text = rows[r - 1][1];
        g.at(r, 3).text = rows[r - 1][2];
    }
    // A width and an alignment set apart from the other cells, so the round trip shows whether
    // these are stored as well as the texts.
    g.widths[3] = 210;
    g.at(3, 3).align = CellAlign::right;
    return g;
}

TEST(BatchFile, RoundTripKeepsTheWholeGrid)
{
    // The default grid is included to check that a grid without content can be saved and read
    // back.
    for (const BatchGrid& g : {BatchGrid{}, sample_grid()}) {
        auto back = batch_grid_from_bytes(batch_grid_to_bytes(g));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, g);
    }
}

TEST(BatchFile, DamagedFilesAreRefused)
{
    const std::string good = batch_grid_to_bytes(sample_grid());
    // Each shorter length is tried, so a cut in the header, inside a text or just before the last
    // byte must be noticed. One byte too many is refused as well.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(batch_grid_from_bytes(good.substr(0, n))) << "truncated to " << n;
    EXPECT_FALSE(batch_grid_from_bytes(good + "x"));

    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
        XdbProblem problem;
    };
    // The lengths are given explicitly because the bytes contain zeros, at which a plain literal
    // would end. "Counts beyond the file" is a row count that promises more cells than the bytes
    // can hold, so it has to be checked against the size of the data.
    const Case cases[] = {
        {"newer version", 8, std::string("\x02\x00", 2), XdbProblem::newer_version},
        {"huge row count", 12, std::string("\xff\xff\xff\x00", 4), XdbProblem::damaged},
        {"huge column count", 16, std::string("\x00\x00\x01\x00", 4), XdbProblem::damaged},
        {"counts beyond the file", 12, std::string("\x00\x10\x00\x00", 4), XdbProblem::damaged},
        {"one column", 16, std::string("\x01\x00\x00\x00", 4), XdbProblem::damaged},
        {"wrong magic", 0, "X", XdbProblem::not_batch_file},
    };
    for (const Case& c : cases) {
        // Each case starts from a good copy and overwrites bytes without changing the length, so
        // only the named field is wrong.
        std::string bad = good;
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        // Starts as none, so the reader must set the reason itself.
        XdbProblem p = XdbProblem::none;
        EXPECT_FALSE(batch_grid_from_bytes(bad, &p)) << c.what;
        EXPECT_EQ(p, c.problem) << c.what;
    }
}

// The caller has to delete the folder.
std::string temp_folder()
{
    char tmpl[] = "/tmp/kv-batch-XXXXXX";
    return ::mkdtemp(tmpl);
}

TEST(BatchExport, TextIsGbkWithCrLfValuesAsTheyStandAndRepeated)
{
    // Row 3 writes nothing at first, so the text ends with the CR LF of row 2. Once row 3 has
    // quantity 1 it is the last row and ends without one.
    BatchGrid g = sample_grid();
    std::int64_t records = 0;
    // Quotes are plain characters: a text source reads them back as they are.
    EXPECT_EQ(batch_text_bytes(g, "\t", &records),
              text::utf8_to_gbk("苹果\tA,1\r\n苹果\tA,1\r\nsay \"hi\"\tB\r\n"));
    EXPECT_EQ(records, 3);
    // The last row, when written, ends without CR LF; one record per line runs the values together.
    g.at(3, 1).text = "1";
    EXPECT_EQ(batch_text_bytes(g, "\r\n"), text::utf8_to_gbk("苹果A,1\r\n苹果A,1\r\nsay \"hi\"B\r\nskipC"));
    // Row 1 is not ticked and row 3 has a negative quantity, so only row 2 is written.
    g.at(1, 0).checked = false;
    g.at(3, 1).text = "-2";
    EXPECT_EQ(batch_text_bytes(g, "\t"), text::utf8_to_gbk("say \"hi\"\tB\r\n"));
}

TEST(BatchExport, AValueHoldingTheSeparatorIsWrittenQuotedItsQuotesDoubled)
{
    // A value is quoted only if it holds the whole separator: "A," is found in A,1, but a lone
    // comma is harmless when the separator is a space. For the space, say "hi" is written as "say
    // ""hi""".
    const struct {
        const char* separator;
        const char* bytes;
    } cases[] = {
        {",", "苹果,\"A,1\"\r\n苹果,\"A,1\"\r\nsay \"hi\",B\r\n"},
        {" ", "苹果 A,1\r\n苹果 A,1\r\n\"say \"\"hi\"\"\" B\r\n"},
        {"A,", "苹果A,\"A,1\"\r\n苹果A,\"A,1\"\r\nsay \"hi\"A,B\r\n"},
        // A separator that holds a quote reads no quotes: such values are refused instead.
        {"\"", "苹果\"A,1\r\n苹果\"A,1\r\nsay \"hi\"\"B\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch_text_bytes(sample_grid(), c.separator), text::utf8_to_gbk(c.bytes)) << c.separator;
}

TEST(BatchExport, ValuesATextSourceCannotReadBackAreFound)
{
    // Zeros mean that no conflict is expected. record counts written lines and not grid rows: row
    // 1 is written twice, so a conflict in row 2 is reported as record 3.
    struct Case {
        const char* what;
        std::string separator;
        int row, column;
        std::int64_t record;
        bool line_break;
    };
    const Case cases[] = {
        {"comma inside a value: written quoted", ",", 0, 0, 0, false},
        {"slash nowhere", "/", 0, 0, 0, false},
        {"one record per line: a comma is a plain character", "\r\n", 0, 0, 0, false},
        {"space inside the second row: written quoted", " ", 0, 0, 0, false},
        {"a separator holding a quote, inside the second row", "\"h", 2, 2, 3, false},
    };
    const BatchGrid g = sample_grid();
    for (const Case& c : cases) {
        const BatchTextConflict found = find_batch_text_conflict(g, c.separator);
        EXPECT_EQ(found.row, c.row) << c.what;
        EXPECT_EQ(found.column, c.column) << c.what;
        EXPECT_EQ(found.record, c.record) << c.what;
        EXPECT_EQ(found.line_break, c.line_break) << c.what;
    }
    // A line break is refused with every separator; rows that write nothing are not looked at.
    BatchGrid broken = sample_grid();
    broken.at(2, 3).text = "B\n2";
    // Covers one record per line, a normal separator and an empty one.
    for (const char* sep : {"\r\n", "\t", ""}) {
        const BatchTextConflict found = find_batch_text_conflict(broken, sep);
        EXPECT_EQ(found.row, 2) << sep;
        EXPECT_TRUE(found.line_break) << sep;
    }
    // Row 2 no longer counts because it is not ticked, and the CR in row 3 is passed over because
    // its quantity is "x". Row 0 means nothing was found.
    broken.at(2, 0).checked = false;
    broken.at(3, 2).text = "x\r";
    EXPECT_EQ(find_batch_text_conflict(broken, "\t").row, 0) << "a quantity that is no number writes nothing";
}

// A write that fails halfway (a file size limit, or a read-only folder for users
// other than root) reports failure and leaves the old file as it was.
TEST(BatchExport, FailedWriteLeavesTheOldFile)
{
    const std::string dir = temp_folder();
    const std::string path = dir + "/old.txt";
    { std::ofstream(path) << "old"; }
    BatchGrid big = sample_grid();
    // Far more than the 1000 bytes allowed below, so the write must break off partway.
    big.at(1, 2).text = std::string(100000, 'x');
    {
        // By default this signal ends the process; when it is ignored, the write call returns an
        // error that the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        // Only the soft limit is lowered, so it can be raised again without special rights.
        small.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // Results are kept and checked after the limit is back, since the test program's own
        // output could run into it too.
        const bool text_written = export_batch_text(path, big, ",");
        const bool xdb_written = save_batch_file(path, big);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        EXPECT_FALSE(text_written);
        EXPECT_FALSE(xdb_written);
    }
    // Root is not bound by folder permissions, so this part would prove nothing for it. old.txt
    // itself stays writable, so the export can only fail here because it needs to create a new
    // file in the folder. The rights are put back so that the folder can be deleted.
    if (::geteuid() != 0) {
        ::chmod(dir.c_str(), 0555);
        EXPECT_FALSE(export_batch_text(path, sample_grid(), ","));
        ::chmod(dir.c_str(), 0755);
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    // The one entry is old.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kv::vardata
