/*
 * Works out, for the record a run is about to draw, how many labels it takes, which objects want
 * an entry at print time and which field values the objects show. The functions walk g_objects by
 * its 1-based index and reach the data layer through the callbacks in run_data_services(). Results
 * land in shared state: prompts in g_print_input_lists, values in g_print_engine.record_values,
 * which is 0-based, so object i's value sits at i - 1.
 */
#include "print/run_data.h"

#include "data/quantity.h"
#include "document/globals.h"
#include "platform/text/slots.h"
#include "print/engine/print_engine.h"


namespace kv {

PrintInputLists g_print_input_lists;

RunDataServices& run_data_services()
{
    static RunDataServices services;
    return services;
}

const PromptSettings* prompt_of(const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_TEXT: return s.text.content_mode == CONTENT_PROMPT ? &s.text.prompt : nullptr;
    case OBJ_BARCODE: return s.barcode.content_mode == CONTENT_PROMPT_BARCODE ? &s.barcode.prompt : nullptr;
    case OBJ_PARAGRAPH: return s.paragraph.content_mode == CONTENT_PROMPT_PARAGRAPH ? &s.paragraph.prompt : nullptr;
    case OBJ_2D_BARCODE:
        return s.barcode_2d.content_mode == CONTENT_PROMPT_BARCODE ? &s.barcode_2d.prompt : nullptr;
    default: return nullptr;
    }
}

namespace {

bool takes_field_value(const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_TEXT: return s.text.content_mode == CONTENT_FIELD;
    case OBJ_BARCODE: return s.barcode.content_mode == CONTENT_FIELD;
    case OBJ_PARAGRAPH: return s.paragraph.content_mode == CONTENT_FIELD;
    case OBJ_2D_BARCODE: return s.barcode_2d.content_mode == CONTENT_FIELD;
    case OBJ_PICTURE: return s.picture.source == PIC_FIELD;
    default: return false;
    }
}

} // namespace

bool collect_print_time_inputs()
{
    PrintInputLists& l = g_print_input_lists;
    // Starting from empty lists keeps a second call from appending to the first one's entries. The
    // three vectors grow together, so one position describes the same prompt in all of them.
    l = PrintInputLists();
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        if (const PromptSettings* p = prompt_of(g_objects[i].shape)) {
            l.prompts.push_back(p->prompt_text);
            l.max_lengths.push_back(p->max_length);
            l.objects.push_back(i);
        }
    }
    return !l.prompts.empty();
}

int32_t copies_for_record(int32_t record)
{
    const PrintQuantity& q = g_print_settings.quantity;
    if (q.from_field == 0)
        return q.copies;
    const auto& fetch = run_data_services().fetch_quantity_field;
    int32_t copies = 0;
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const LabelObject& o = g_objects[i];
        if (o.shape.kind != OBJ_DATA_SOURCE || o.name != q.source_name)
            continue;
        // No value and a failed fetch alike print no copy of the record.
        const data::FetchResult v = call_slot(fetch, "run_data_services.fetch_quantity_field", i, record);
        // The loop does not stop at a match: of several data sources with this name the last one
        // decides, and without a match copies stays 0.
        copies = v.status == data::FetchStatus::ok ? data::copies_in_value(v.text) : 0;
    }
    return copies;
}

void build_record_texts(int32_t record)
{
    if (record == 0)
        return;
    const auto& fetch = run_data_services().fetch_field_value;
    std::vector<data::FetchResult>& values = g_print_engine.record_values;
    // Sizing to the object count first drops the previous record's values and leaves a default
    // result for objects that take no field.
    values.assign(static_cast<std::size_t>(g_objects.size()), data::FetchResult{});
    for (int32_t i = 1; i <= g_objects.size(); ++i)
        if (takes_field_value(g_objects[i].shape) && slot_filled(fetch, "run_data_services.fetch_field_value"))
            values[static_cast<std::size_t>(i - 1)] = fetch(i, record);
}

} // namespace kv
