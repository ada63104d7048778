/*
 * Checks how SQL text is screened, quoted and translated, by comparing strings alone; no database
 * is opened. Bracketed names are the common form: the quoting helpers can produce them, the
 * screening reads them as names, and the rewriting turns them into the quotes of the chosen
 * dialect. Two tests chain these steps, so a change to bracket escaping in one function can break
 * the expectations of another.
 */
#include "platform/ado/sql_text.h"

#include <gtest/gtest.h>

namespace kv::ado {
namespace {

TEST(SqlTextTest, OnlyOneReadingSelectIsAccepted)
{
    // Words and semicolons that would be refused as code must pass inside a literal or a quoted
    // name: 'a;b', [delete] and 'update' are data here. One trailing semicolon is also allowed.
    const char* accepted[] = {
        "select * from [t]",
        "SELECT count(*) from (select * from t) TARVE",
        "(select a from t)",
        "select * from t;",
        "select 'a;b', \"x\" from [delete]",
        "select * from t where name = 'update'",
        "select replace(a, 'x', 'y') from t",
        "with x as (select 1 as a) select * from x",
    };
    for (const char* sql : accepted) {
        std::string message;
        EXPECT_TRUE(is_single_select(sql, message)) << sql << ": " << message;
    }
    // A leading select is not enough: a second statement, select into, a comment or an unclosed
    // literal is refused too. The C++ escape in 'x\\' yields one backslash, so the case holds that
    // a backslash does not keep the literal open past its quote.
    const char* refused[] = {
        "update t set a = 1",
        "delete from t",
        "insert into t values (1)",
        "select * from t; delete from t",
        "select * from t; select * from t",
        "select 1 delete from t",  // one batch of two statements in T-SQL
        "select * into copy from t",
        "select * from t -- comment",
        "select * /* hidden ; */ from t",
        "select * from t where a = 'open",
        "select * from t where a = 'x\\' ; drop table t; -- '",
        "pragma table_info(t)",
        "attach 'x.db' as y",
        "with x as (select 1) delete from t",
        "",
        "exec xp_cmdshell 'ls'",
    };
    for (const char* sql : refused) {
        std::string message;
        EXPECT_FALSE(is_single_select(sql, message)) << sql;
        // A refusal must also give its reason.
        EXPECT_FALSE(message.empty()) << sql;
    }
}

TEST(SqlTextTest, StatementsAreRewrittenForEachEngine)
{
    struct Case {
        const char* sql;
        Dialect dialect;
        const char* expected;
    };
    // The row limit moves to where the dialect wants it, within its own select: the inner top 3
    // becomes LIMIT 3 before the closing parenthesis. A percentage has no such form and stays as
    // written. Escapes change with the quotes: ]] shrinks to ], while a quote character of the
    // target inside the name is doubled.
    const Case cases[] = {
        {"select top 5 * from [a b]", Dialect::sqlite, "select * from \"a b\" LIMIT 5"},
        {"select top 5 * from [a b]", Dialect::mysql, "select * from `a b` LIMIT 5"},
        {"select top 5 * from [a b]", Dialect::sql_server, "select top 5 * from [a b]"},
        {"select top 5 * from [a b]", Dialect::db2, "select * from \"a b\" FETCH FIRST 5 ROWS ONLY"},
        {"select SUM([F]) from (select top 3 [F] from [T]) TARVE", Dialect::sqlite,
         "select SUM(\"F\") from (select \"F\" from \"T\" LIMIT 3) TARVE"},
        {"select distinct top 2 a from t order by a", Dialect::mysql, "select distinct a from t order by a LIMIT 2"},
        {"select top 10 percent * from t", Dialect::sqlite, "select top 10 percent * from t"},
        {"select [a]]b] from t", Dialect::sqlite, "select \"a]b\" from t"},
        {"select [a\"b] from t", Dialect::sqlite, "select \"a\"\"b\" from t"},
        {"select [a`b] from t", Dialect::mysql, "select `a``b` from t"},
        {"select '[not a name]' from t", Dialect::mysql, "select '[not a name]' from t"},
        {"select f from t fetch first 10rows only", Dialect::db2, "select f from t fetch first 10 rows only"},
        {"select f from t fetch first 10 rows only", Dialect::sqlite, "select f from t LIMIT 10"},
        {"select [x] from t", Dialect::generic, "select \"x\" from t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrite_sql(c.sql, c.dialect), c.expected) << c.sql;
    // The third argument replaces the double quote that the generic dialect used in the table
    // above.
    EXPECT_EQ(rewrite_sql("select [x] from t", Dialect::generic, '`'), "select `x` from t");
}

TEST(SqlTextTest, QuotedIdentifiersHoldAnyName)
{
    EXPECT_EQ(quote_identifier("stock.dbf"), "[stock.dbf]");
    // Doubling the ] keeps the name open, so the rest of the text stays part of it.
    EXPECT_EQ(quote_identifier("a]; drop table t; --"), "[a]]; drop table t; --]");
    std::string message;
    EXPECT_TRUE(is_single_select("select * from " + quote_identifier("a]; drop table t; --"), message)) << message;
    // Between double quotes a ] is an ordinary character and is not doubled.
    EXPECT_EQ(quote_identifier_for("a]b", Dialect::sqlite), "\"a]b\"");
    // For Db2 the dot separates schema from table and each part is bracketed alone; for Jet,
    // below, the dot belongs to a file name and stays inside one pair.
    EXPECT_EQ(quote_table_name("DB2INST1.STOCK", Dialect::db2), "[DB2INST1].[STOCK]");
    EXPECT_EQ(rewrite_sql("select * from " + quote_table_name("DB2INST1.STOCK", Dialect::db2), Dialect::db2),
              "select * from \"DB2INST1\".\"STOCK\"");
    EXPECT_EQ(quote_table_name("stock.dbf", Dialect::jet), "[stock.dbf]");
}

TEST(SqlTextTest, DbmsNamesChooseTheDialect)
{
    EXPECT_EQ(dialect_of_dbms_name("SQLite"), Dialect::sqlite);
    EXPECT_EQ(dialect_of_dbms_name("MariaDB"), Dialect::mysql);
    EXPECT_EQ(dialect_of_dbms_name("Microsoft SQL Server"), Dialect::sql_server);
    // The name carries a platform suffix, so an exact comparison with "DB2" would miss it.
    EXPECT_EQ(dialect_of_dbms_name("DB2/LINUXX8664"), Dialect::db2);
    EXPECT_EQ(dialect_of_dbms_name("Oracle"), Dialect::oracle);
    EXPECT_EQ(dialect_of_dbms_name("PostgreSQL"), Dialect::generic);
}

} // namespace
} // namespace kv::ado
