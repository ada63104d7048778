#pragma once
// Option records that carry each 2-D symbology's settings from a barcode
// object to its encoder (fields in memory and label-file order).

#include <cstdint>
#include <string>

namespace kv::matrix {

struct Pdf417Options {
    int32_t error_level = -1; // -1 automatic, else 0-8
    int32_t rows = -1;        // -1 automatic, else 3-90
    int32_t columns = -1;     // -1 automatic, else 1-30
    int32_t row_height = 3;   // module widths per row, 1-10; drawing only
    bool truncated = false;
};

struct QrOptions {
    int32_t level = 1;   // 0 L, 1 M, 2 Q, 3 H
    int32_t version = 0; // 0 automatic, else 1-40
    bool grow = true;    // a larger version than requested may be used
    int32_t mask = -1;   // -1 automatic, else 0-7
    int32_t utf8 = 0;    // 1: encode the text as UTF-8; 0: as GBK bytes
    int32_t content_kind = 0;
};

struct DataMatrixOptions {
    int32_t size = -1;  // -2 smallest rectangle, -1 smallest square, 0-29 fixed
    int32_t scheme = 0; // 0 ASCII, 1 C40, 2 Text, 3 X12, 4 EDIFACT, 5 Base 256
};

// The record handed to the MicroPDF417 encoder.
struct MicroPdf417Params {
    std::string text;    // filled by the wrapper; not stored in label files
    int32_t columns = 0; // 0 automatic, else 1-4
    int32_t rows = 0;    // 0 automatic, else a standard row count 4-44
};

struct MicroPdf417Options {
    MicroPdf417Params params;
    int32_t row_height = 2; // drawing only
};

// The record handed to the MaxiCode encoder unchanged.
struct MaxiCodeOptions {
    std::string postal_code;
    std::string country;       // a name of the country table, or 1-3 digits
    std::string service_class; // up to three digits
    std::string mode;          // one digit "2"-"6"
    std::string primary_text;
    std::string secondary_message; // with backslash escapes
    std::string special_message;
    bool fixed_size = false; // drawing only
};

} // namespace kv::matrix
