/*
 * Turns the parts of a query into one SELECT text and opens a record set on it. The table and join
 * lists are split at their bars and become either nested JOINs or a comma list whose conditions
 * move to the where part. Paging adds the first table's ID to the front of the order and, from
 * page 2 on, a condition that starts after the highest ID of the earlier pages. An empty text
 * means the paging values were refused, and open_query then does not touch the set.
 */
#include "platform/ado/testing/recordset_testing.h"

namespace kv::ado::testing {

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Keeps empty items: "a||b" gives three, and an empty string gives one empty item, not none.
std::vector<std::string> split_bar(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}

// Strips spaces only, not tabs or line ends.
std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

std::string build_query_text(const QueryParts& q)
{
    const bool paging = q.page != 0;
    if (paging && (q.page < 1 || q.page_size < 1))
        return {};
    std::string fields;
    for (char c : q.fields)
        if (c != ' ')
            fields.push_back(c);
    // Blank means nothing but spaces here; otherwise the list is used exactly as given, spaces
    // included.
    fields = fields.empty() ? "*" : q.fields;

    const auto tables = split_bar(q.tables);
    const auto joins = split_bar(q.joins);
    // The blank test is needed because an empty join list still splits into one item, which would
    // fit two tables. Conditions whose number does not fit are left out.
    const bool use_joins = tables.size() > 1 && !blank(q.joins) && joins.size() + 1 == tables.size();
    std::vector<std::string> where;
    std::string from;
    // Each step wraps what came before: tables "A a|B b|C c" with joins "x|y" and kind 0 give ((A
    // a INNER JOIN B b ON x) INNER JOIN C c ON y).
    if (tables.size() > 1 && use_joins && q.join_kind >= 0 && q.join_kind <= 3) {
        static const char* words[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "};
        from = tables[0];
        for (size_t i = 1; i < tables.size(); ++i)
            from = "(" + from + words[q.join_kind] + tables[i] + " ON " + joins[i - 1] + ")";
    } else {
        for (size_t i = 0; i < tables.size(); ++i)
            from += (i ? "," : "") + tables[i];
        if (use_joins)
            for (const auto& j : joins)
                where.push_back(j);
    }
    if (!blank(q.condition))
        where.push_back(q.condition);

    std::string id = "ID";
    if (tables.size() > 1) {
        // The first table's alias: the text after the last space of its entry.
        const std::string first = trimmed(tables[0]);
        const size_t space = first.rfind(' ');
        // "Orders o" gives o.ID, and "Orders" without an alias gives Orders.ID.
        id = (space == std::string::npos ? first : first.substr(space + 1)) + ".ID";
    }
    std::string order = q.order;
    if (paging) {
        // The ID comes first because later pages are cut by its value.
        order = blank(q.order) ? id : id + "," + q.order;
        if (q.page > 1) {
            // Page 3 of 10 rows skips 20: the inner select takes the top 20 IDs and this page
            // starts above their maximum. Widened before multiplying so a large page number does
            // not overflow an int.
            const long long skipped = (long long)(q.page - 1) * q.page_size;
            where.push_back(id + ">(select max(ID) from (select top " + std::to_string(skipped) + " " + id + " as ID from " +
                            from + " order by " + order + " ) as temp)");
        }
    }

    std::string sql = paging ? "select TOP " + std::to_string(q.page_size) + " " + fields + " from " + from
                             : "select " + fields + " from " + from;
    for (size_t i = 0; i < where.size(); ++i)
        sql += (i ? " and " : " where ") + where[i];
    if (!blank(q.group))
        sql += " group by " + q.group;
    if (!blank(order))
        sql += " order by " + order;
    return sql;
}

bool open_query(DbRecordSet& rs, const QueryParts& parts)
{
    const std::string sql = build_query_text(parts);
    return !sql.empty() && rs.open(sql);
}

}  // namespace kv::ado::testing
