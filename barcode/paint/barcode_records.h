#pragma once
// Option records of a linear barcode object, as the painter keeps copies of them.

#include <cstdint>

namespace kv {

struct EanOptions {
    float magnification = 0;      // step 0 "Auto", 1..14 the scale list entries
    std::int32_t quiet_zone_marks = 0;
    std::int32_t truncated = 0;
    std::int32_t addon = 0;
    std::int32_t addon_five_digits = 0;
    std::int32_t addon_style = 0;
    float addon_gap = 0;           // modules
    bool operator==(const EanOptions&) const = default;
};

struct BearerBarOptions {
    std::int32_t show = 0;
    std::int32_t kind = 0;
    std::int32_t quiet_zone_width = 0;   // list position: 0 is "1 X"
    std::int32_t bar_width = 0;          // list position: 0 is "1 X"
    bool operator==(const BearerBarOptions&) const = default;
};

struct LinearBarcodeOptions {
    std::int32_t check_digit = 0;
    float ratio = 2.0f;
    std::int32_t show_start_stop = 0;
    float module_width = 10.0f;   // mils
    float reserved = 0;
    std::int32_t text_above = 0;
    EanOptions ean;
    std::int32_t code128_start = 0;
    bool operator==(const LinearBarcodeOptions&) const = default;
};

} // namespace kv
