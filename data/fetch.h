#pragma once
// The print run's connection cache and the field values it serves: one entry
// per data-source object, opened on first use, holding the rows of its range.
// Fetch results carry their status beside the text, so no value can be taken
// for a status.

#include "document/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::data {

enum class FetchStatus {
    ok,      // `text` holds the value
    empty,   // nothing to print: beyond the source's records, no such field, or an empty value
    failed,  // the binding names no source, or the source cannot be read
};

struct FetchResult {
    FetchStatus status = FetchStatus::empty;
    std::string text;
};

enum ConnClass : int32_t { CONN_ADO = 0, CONN_MYSQL = 1, CONN_EDB = 2, CONN_TEXT = 3, CONN_SQLITE = 4 };

// Rows of texts end to end in one buffer: a few bytes per field beside its text,
// where a vector of strings per row costs about a hundred.
class RowTexts {
public:
    void clear();
    // Starts a row; the fields added next belong to it.
    void add_row() { row_starts_.push_back(uint32_t(ends_.size())); }
    // False when the buffer would pass 4 GB.
    bool add_field(std::string_view text);
    std::size_t size() const { return row_starts_.size(); }
    std::size_t width(std::size_t row) const;
    std::string_view field(std::size_t row, std::size_t f) const;
    std::size_t text_bytes() const { return text_.size(); }

private:
    std::string text_;
    std::vector<uint32_t> ends_;        // end of each field in text_, row after row
    std::vector<uint32_t> row_starts_;  // each row's first field in ends_
};

// A source read on as a run asks for its records (fetch.cpp).
struct RowStream;

struct SourceConnection {
    std::string name;
    int32_t conn_class = CONN_ADO;
    int32_t field_count = 0;
    bool opened = false;
    bool failure_reported = false;  // a source that fails is reported once a run
    std::string failure;            // the reader's reason for its last failure, if it gave one
    // A window of the source's rows as texts, from line `first_line`, read on from
    // `stream` as the run asks for later rows (from an earlier row again for a line
    // before the window). An EDB file holds all its rows and no stream.
    RowTexts rows;
    int64_t first_line = 1;
    std::shared_ptr<RowStream> stream;
    int32_t record = 0;  // the record whose values are current, 0 none
};

// Entry k serves the k-th data-source object of g_objects; empty between runs.
extern std::vector<SourceConnection> g_source_connections;

int32_t count_source_objects();

// Rebuilds the cache for the current object list; opens nothing.
void prepare_print_run();

// The 1-based entry of that name, 0 when there is none.
int32_t find_source_connection(const std::string& name);

// The value of the object's bound field (or of the print settings' quantity
// field) for record `record` (1-based) of its source's range. A failure shows
// its message through the document hooks once per source and run.
FetchResult fetch_field_value(int32_t object_index, int32_t record, bool use_quantity_binding);

// The value of the field at `position` for record `record` of the source's range,
// read through the entry `e` as a run reads it: fetch_field_value on an entry of
// the caller's own. A failure's reason (naming the file) is kept in `e.failure`, and
// the failure shown unless the entry says it was reported.
FetchResult fetch_from_entry(SourceConnection& e, const DataSourceProps& source, int32_t record, int32_t position);

// Closes every source of the cache and empties it; an empty cache is left alone.
void close_source_connections();

// The message shown when a source of that kind cannot be read.
std::string fetch_failure_message(int32_t kind);

// The designer's value of a field: the current-record values its source's window
// read (the first record of the range). failed: no data source of that name holds
// any, so the object shows its own text; empty: the position names no value.
FetchResult current_record_value(const std::string& source_name, int32_t position);

} // namespace kv::data
