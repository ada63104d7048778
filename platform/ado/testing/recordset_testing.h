#pragma once
// Record-set steps only the tests take: the last row, the place before the first, and a
// SELECT built from its parts (table list, joins, condition, order, paging).

#include "platform/ado/db_recordset.h"

#include <string>

namespace kv::ado::testing {

// To the last row, or to the first place of an empty set; false, as every move, when
// the set is not open.
inline bool move_last(DbRecordSet& rs) { return rs.record_count() == 0 ? rs.move_first() : rs.move(0, 2); }

// Before the first row: also an empty set, and one that is not open.
inline bool at_start(const DbRecordSet& rs) { return rs.position() == -1 || rs.position() == -2; }

// The parts of open_query.
struct QueryParts {
    std::string tables;      // one or more, joined by "|"
    std::string fields;      // blank: "*"
    std::string condition;
    std::string order;
    std::string group;
    std::string joins;       // join conditions, joined by "|": one fewer than the tables
    int join_kind = 0;       // 0 inner, 1 left, 2 right, 3 full, 4 a list with the conditions in the where part
    int page = 0;            // from 1; 0 for no paging
    int page_size = 0;
};

// The SELECT of open_query, in the layer's dialect; "" when paging is asked
// with a page or page size below 1. Pages are ordered by the first table's ID
// column and later pages skip the rows of the earlier ones.
std::string build_query_text(const QueryParts& parts);


// The set opened on build_query_text's SELECT; false when it gives none.
bool open_query(DbRecordSet& rs, const QueryParts& parts);

}  // namespace kv::ado::testing
