#pragma once
// What a print run sets up before its first record besides the connection
// cache (fetch.h): the start values of the serial counters.

#include "document/records.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kv::data {

// Whether the AI of the element that ends the element string carries a check
// digit, by the segment list ("2-14,2-6": AI and data lengths per element).
bool gs1_segment_ends_with_check_digit(const std::string& element_string, const std::string& segments);

struct SerialStart {
    std::string text;
    bool gs1_check_digit_removed = false;
};

// A serial barcode's start value: EAN and UPC data lose their check digit and
// add-on, a GS1-128 element string the check digit of its last element. Data
// too short to hold what would be cut is used whole.
SerialStart barcode_serial_start(const LinearBarcodeProps& barcode);

// The counter base of a serial style: 10, 16, 26, 36, 32, 320, 34, -1 for the
// custom alphabet; 0 for a style outside the list (such a counter is not started).
int32_t serial_base_code(int32_t style);

// Whether the object carries the internal serial of the print settings: the
// stored layer names it by name, or by name + "(" + alias + ")" when it has an
// alias of its own.
bool is_internal_serial_object(const LabelObject& object, const PrintQuantity& quantity);

// Starts one object's counter; the variable-data code installs it.
struct SerialStartRequest {
    int32_t object_index = 0;
    std::string start;
    int32_t base_code = 10;
    bool gs1_check_digit_removed = false;
    bool is_internal_serial = false;
};
extern std::function<void(const SerialStartRequest&)> g_start_serial_counter;

// Walks g_objects and asks for every serial object's counter to start.
void start_serial_counters();

} // namespace kv::data
