#pragma once
// What the undo history holds, in bytes: each step's records, and each object entry
// and long text once however many steps share it.

#include <cstddef>
#include <set>

#include "document/label_document.h"

namespace kv::testing {

inline size_t history_held_bytes(const LabelDocument& document)
{
    std::set<const void*> counted;
    size_t bytes = 0;
    for (const HistoryStep& step : document.snapshots) {
        bytes += sizeof step + step.records.capacity() + step.objects.capacity() * sizeof step.objects[0];
        for (const auto& object : step.objects) {
            if (!counted.insert(object.get()).second)
                continue;
            bytes += sizeof *object + object->entry.capacity()
                     + object->long_texts.capacity() * sizeof object->long_texts[0];
            for (const auto& text : object->long_texts)
                if (counted.insert(text.get()).second)
                    bytes += sizeof *text + text->capacity();
        }
    }
    return bytes;
}

} // namespace kv::testing
