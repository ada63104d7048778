#pragma once
// The data of the record a run draws: how many labels a record takes, its objects'
// field values and the entries objects take at print time. The drivers call these
// while they walk the slots; the renderers read field values only through
// PrintEngine::record_values.

#include "data/fetch.h"
#include "document/records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {

// What the run asks of the data layer (data::fetch_field_value); unset: no field has
// a value.
struct RunDataServices {
    // Object `index`'s field value for a record.
    std::function<data::FetchResult(int32_t index, int32_t record)> fetch_field_value;
    // The quantity field of the data-source object `source_index` for a record.
    std::function<data::FetchResult(int32_t source_index, int32_t record)> fetch_quantity_field;
};
RunDataServices& run_data_services();

// The prompts and length limits (0 none) of the objects entered at print time, in
// object order.
struct PrintInputLists {
    std::vector<std::string> prompts;
    std::vector<int32_t> max_lengths;
    std::vector<int32_t> objects;  // their indexes
};
extern PrintInputLists g_print_input_lists;

// The prompt settings of an object entered at print time; nullptr for the others.
const PromptSettings* prompt_of(const ShapeRecord& shape);
inline PromptSettings* prompt_of(ShapeRecord& shape)
{
    return const_cast<PromptSettings*>(prompt_of(static_cast<const ShapeRecord&>(shape)));
}

// Rebuilds g_print_input_lists; true when some object takes an entry.
bool collect_print_time_inputs();
// Labels of record `record`: the fixed copies, or the quantity field (0 when it is
// not a positive number, has no value, or its source is missing or fails).
int32_t copies_for_record(int32_t record);
// One fetched value per object for record `record` into g_print_engine.record_values
// (no value for objects that take none); record 0 leaves them as they are.
void build_record_texts(int32_t record);

} // namespace kv
