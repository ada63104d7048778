/*
 * Checks that parse undoes escape_connection_value and that the quoted forms found in provider
 * strings are read whole. The escaping test builds a string around each difficult value and parses
 * it again; the other test parses fixed strings.
 */
#include "platform/ado/connection_string.h"

#include <gtest/gtest.h>

namespace kv::ado {
namespace {

// The value sits between two other pairs, so one that broke out of its quoting would change
// Database, add a key or alter the count of parts.
TEST(ConnectionStringTest, EscapedValuesComeBackWholeAndAddNoKeys)
{
    const char* values[] = {
        "plain", "", "p;a}ss w{ord", "x;Provider=evil", "}}", "{", " lead", "trail ", "a=b", "it's", "say \"hi\"",
        "密码;中文",
    };
    for (const char* v : values) {
        const std::string text = "Driver={SQLite3};PWD=" + escape_connection_value(v) + ";Database=db";
        const auto cs = ConnectionString::parse(text);
        EXPECT_EQ(cs.get_or("pwd"), v) << text;
        EXPECT_EQ(cs.get_or("database"), "db") << text;
        // Aimed at "x;Provider=evil", which would become a pair of its own if it were written
        // without braces.
        EXPECT_FALSE(cs.has("provider")) << text;
        EXPECT_EQ(cs.parts().size(), 3u) << text;
    }
    // Values with nothing to fear stay as they are.
    EXPECT_EQ(escape_connection_value("C:\\data\\a b.mdb"), "C:\\data\\a b.mdb");
    EXPECT_EQ(escape_connection_value("p;w"), "{p;w}");
    EXPECT_EQ(escape_connection_value("a}b"), "{a}}b}");
}

TEST(ConnectionStringTest, ReadsTheQuotedFormsOfProviderStrings)
{
    // The semicolons and equals signs inside the quotes must stay part of one value.
    auto cs = ConnectionString::parse(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/;Extended Properties=\"text;HDR=No;CharacterSet=936;"
        "FMT=Delimited\"");
    EXPECT_EQ(cs.get_or("provider"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(cs.get_or("extended properties"), "text;HDR=No;CharacterSet=936;FMT=Delimited");
    cs = ConnectionString::parse("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.xls;Extended Properties='Excel 8.0;HDR=yes';");
    EXPECT_EQ(cs.get_or("EXTENDED PROPERTIES"), "Excel 8.0;HDR=yes");
    cs = ConnectionString::parse("ODBC;DefaultDir=/d/;DRIVER=Driver do Microsoft dBase (*.dbf);DriverId=533;");
    // Stops the test here on an empty list, because front() below needs an element.
    ASSERT_FALSE(cs.parts().empty());
    EXPECT_EQ(cs.parts().front().key, "ODBC");
    EXPECT_EQ(cs.get_or("driver"), "Driver do Microsoft dBase (*.dbf)");
    // A quote that never closes takes the rest, and nothing after it is a key.
    cs = ConnectionString::parse("PWD={abc;Provider=x");
    EXPECT_EQ(cs.get_or("pwd"), "abc;Provider=x");
    EXPECT_FALSE(cs.has("provider"));
}

} // namespace
} // namespace kv::ado
