/*
 * Tests the table format from both sides: tables built in memory are serialised and parsed back,
 * and bytes made by hand are fed to the parser to see which error comes out. Since the checksum is
 * checked before the body, bodies with false counts or stray bytes are sealed by with_crc first;
 * otherwise they would be refused for the checksum and the later checks would go untested. The
 * last test goes through real files in the temporary folder.
 */
#include "platform/edb/table_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kv::edb;

namespace {

// Holds the awkward values on purpose: non-ASCII text, an empty value, and one with a zero byte
// inside, which a length-prefixed text must carry whole.
Table sample()
{
    Table t;
    t.set_property("password", "$argon2id$...");
    t.fields = {"编号", "Name", "Price"};
    t.add_record({"1", "条码打印机", "1999.00"});
    t.add_record({"2", "", "0"});
    t.add_record({"3", std::string("a\0b", 3), "x"});
    return t;
}

std::string bytes_of(const Table& t)
{
    std::string out;
    EXPECT_EQ(serialise_table(t, out), Error::none);
    return out;
}

void put_u32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A file with a correct checksum around whatever body we choose.
std::string with_crc(std::string body)
{
    put_u32(body, static_cast<std::uint32_t>(
                      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return body;
}

} // namespace

TEST(EdbTable, RoundTrip)
{
    const Table t = sample();
    Table back;
    ASSERT_EQ(parse_table(bytes_of(t), back), Error::none);
    EXPECT_EQ(back.fields, t.fields);
    EXPECT_EQ(back.records, t.records);
    EXPECT_EQ(back.property("password"), "$argon2id$...");
    EXPECT_EQ(back.property("missing"), "");
    EXPECT_EQ(back.field_index("name"), 1);
    EXPECT_EQ(back.field_index("编号"), 0);
    EXPECT_EQ(back.field_index("none"), -1);

    Table empty;
    ASSERT_EQ(parse_table(bytes_of(empty), back), Error::none);
    EXPECT_TRUE(back.fields.empty());
}

TEST(EdbTable, EveryTruncationAndEveryFlippedByteIsRefused)
{
    const std::string good = bytes_of(sample());
    Table out;
    // Cuts inside the 8 magic bytes give bad_format; from 8 bytes on, the size check or the
    // checksum gives damaged.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Error e = parse_table(std::string_view(good).substr(0, n), out);
        EXPECT_TRUE(e == Error::damaged || e == Error::bad_format) << n;
        EXPECT_TRUE(out.fields.empty()) << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        // One bit changes per byte, the stored checksum's own bytes included.
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        EXPECT_NE(parse_table(bad, out), Error::none) << i;
    }
}

TEST(EdbTable, CountsBeyondTheDataAreRefusedBeforeAnyAllocation)
{
    const std::string magic("KVEDB\x1A\x00\x01", 8);
    struct Case {
        const char* what;
        std::uint32_t properties, fields, records;
    } cases[] = {
        {"properties", 0xFFFFFFFFu, 0, 0},
        {"fields", 0, 0xFFFFFFFFu, 0},
        {"records", 0, 1, 0xFFFFFFFFu},
        {"records without fields", 0, 0, 5},
    };
    for (const Case& c : cases) {
        std::string body = magic;
        put_u32(body, c.properties);
        put_u32(body, c.fields);
        // The records case needs its one field to be readable, or parsing would stop there before
        // reaching the record count.
        if (c.fields == 1) {
            put_u32(body, 1);
            body += "F";
        }
        put_u32(body, c.records);
        Table out;
        EXPECT_EQ(parse_table(with_crc(body), out), Error::damaged) << c.what;
    }
    // A field name longer than the limit.
    std::string body = magic;
    put_u32(body, 0);
    put_u32(body, 1);
    // The name is there in full, so only the length limit can refuse it, not a lack of bytes.
    put_u32(body, kMaxNameLength + 1);
    body += std::string(kMaxNameLength + 1, 'n');
    put_u32(body, 0);
    Table out;
    EXPECT_EQ(parse_table(with_crc(body), out), Error::damaged);
    // Bytes after the last record.
    std::string extra = bytes_of(sample());
    // The old checksum is cut off, so the junk follows the last record directly and with_crc seals
    // both.
    extra.resize(extra.size() - 4);
    extra += "junk";
    EXPECT_EQ(parse_table(with_crc(extra), out), Error::damaged);
}

// One value past what a label text may take is refused, naming its field, before it is
// copied; one at the bound reads, as does a property of any length.
TEST(EdbTable, ARecordValuePastTheValueBoundIsRefusedNamingItsField)
{
    for (const std::size_t length : {kMaxValueLength, kMaxValueLength + 1}) {
        SCOPED_TRACE(length);
        Table t;
        t.fields = {"code", "note"};
        // The property is 10 bytes past the value bound in both rounds, which shows that the bound
        // applies to record values alone.
        t.set_property("comment", std::string(kMaxValueLength + 10, 'p'));
        t.add_record({"1", "short"});
        t.add_record({"2", std::string(length, 'n')});
        Table back;
        std::string field;
        const Error e = parse_table(bytes_of(t), back, &field);
        if (length <= kMaxValueLength) {
            EXPECT_EQ(e, Error::none);
            EXPECT_EQ(back.records.at(1).at(1).size(), length);
        } else {
            EXPECT_EQ(e, Error::value_too_long);
            EXPECT_EQ(field, "note");
            // The first record was read without trouble, yet nothing of it reaches the caller.
            EXPECT_TRUE(back.records.empty());
        }
    }
}

TEST(EdbTable, ARecordPastTheRecordBoundIsRefusedNamingItsNumber)
{
    // 900 KiB is below the 1 MiB value bound, so only the record bound of 4096 KiB can refuse:
    // four values make 3600 KiB and pass, five make 4500 KiB and do not.
    const std::string near(900 << 10, 'n');
    for (const int values : {4, 5}) {
        SCOPED_TRACE(values);
        Table t;
        t.fields = {"code", "a", "b", "c", "d", "e"};
        t.add_record({"1", "s", "s", "s", "s", "s"});
        std::vector<std::string> wide{"2"};
        for (int k = 0; k < 5; ++k)
            wide.push_back(k < values ? near : "s");
        t.add_record(wide);
        Table back;
        std::string record;
        const Error e = parse_table(bytes_of(t), back, &record);
        if (values * near.size() <= kMaxRecordLength) {
            EXPECT_EQ(e, Error::none);
            EXPECT_EQ(back.records.at(1).at(1).size(), near.size());
        } else {
            EXPECT_EQ(e, Error::record_too_long);
            EXPECT_EQ(record, "2");
            EXPECT_TRUE(back.records.empty());
        }
    }
}

TEST(EdbTable, ForeignFilesAndLaterVersions)
{
    Table out;
    EXPECT_EQ(parse_table("PK\x03\x04 not ours", out), Error::bad_format);
    EXPECT_EQ(parse_table("", out), Error::bad_format);
    std::string later = bytes_of(sample());
    // Byte 7 is the version. The checksum no longer matches either, but the magic is compared
    // first, so the answer is bad_format and not damaged.
    later[7] = 2;
    EXPECT_EQ(parse_table(later, out), Error::bad_format);
}

TEST(EdbTable, RecordsMustMatchTheFields)
{
    Table t;
    t.fields = {"a", "b"};
    EXPECT_FALSE(t.add_record({"1"}));
    EXPECT_TRUE(t.records.empty());
    // Pushed straight into records, past the check in add_record, so that serialise_table has to
    // find the mismatch itself.
    t.records.push_back({"1", "2", "3"});
    std::string out;
    EXPECT_EQ(serialise_table(t, out), Error::invalid);
    EXPECT_TRUE(out.empty());
}

TEST(EdbTable, FilesOnDisk)
{
    // The process id keeps runs at the same time from sharing a file, and the first read expects
    // that none exists yet.
    const std::string path = (fs::temp_directory_path() / ("kvedb-" + std::to_string(::getpid()) + ".edb")).string();
    Table out;
    EXPECT_EQ(read_table(path, out), Error::missing);
    ASSERT_EQ(write_table(path, sample()), Error::none);
    ASSERT_EQ(read_table(path, out), Error::none);
    EXPECT_EQ(out.records.size(), 3u);
    EXPECT_EQ(write_table("/nonexistent-folder/x.edb", sample()), Error::write_failed);
    fs::remove(path);
}
