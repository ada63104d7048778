#pragma once
// Serial numbers: the counter of a SerialSettings record in every number system,
// the value of a serial object on a given label, the run preparation and the
// commit of the next start value after a complete print job. Values are big
// integers of any size; offsets are 64-bit.

#include "document/records.h"
#include "platform/bignum/bignum.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::vardata {

using bignum::BigInt;

// The base code of a SerialStyle: 10, 16, 26, 36, 32, 320, 34, or -1 for the
// custom alphabet. A style outside 0..7 (a damaged file) counts in decimal.
int serial_base_code(int32_t style);
// The built-in alphabet of a base code ("" for -1 and unknown codes).
std::string builtin_alphabet(int base_code);

enum class StartProblem {
    none,
    not_in_alphabet,    // a character of the start text is no digit of the number system
    repeated_character, // the custom alphabet holds a character twice
    alphabet_too_short, // fewer than two characters: nothing to count with
};
// Why a start text cannot start in a number system, and the message shown for it.
StartProblem serial_start_problem(const std::string& start, int base_code, const std::string& alphabet);
std::string start_problem_message(StartProblem p);
// What a settings window refuses before storing a serial setting ("" when fine):
// a start that is no number in its base, a repeated alphabet character, a step of 0.
std::string serial_settings_message(const SerialSettings& s, const std::string& start);

// Starts the counter. True at once when already started. For built-in codes the
// alphabet argument receives the built-in alphabet; -1 uses it as given. False,
// and the counter stays fresh (it then shows its start text), on a start problem.
bool serial_set_start(SerialCounter& c, const std::string& start, int base_code, std::string& alphabet);
// Back to fresh, so that the next start reads a new start text.
void serial_reset(SerialCounter& c);

// The value `offset` units from the start, written like the start text; "-1"
// below zero; the shown text while fresh.
std::string serial_value_of(const SerialCounter& c, const BigInt& offset);
// The same, remembered as the counter's last text.
std::string serial_value_at(SerialCounter& c, const BigInt& offset);

// A non-negative number in the counter's alphabet ("-1" for a negative one); the
// argument is left as the final quotient.
std::string serial_number_to_text(const SerialCounter& c, BigInt& n);
BigInt serial_text_to_number(const SerialCounter& c, const std::string& text);

// Offset of label n: step × (n − 1).
std::int64_t serial_offset(int32_t step, std::int64_t label_number);
// Offset at which the restart cycle of label n began: the offset of the last label up
// to n whose offset is a whole multiple of the threshold; 0 without a threshold. It is
// computed from the label number alone, so labels skipped for a page range or a start
// position, or drawn in another order, never shift the others.
std::int64_t serial_cycle_base(int32_t step, std::int64_t label_number, bool threshold_on, int32_t threshold);
// The same for a step of 1, from the offset: the largest multiple of the threshold not above it.
std::int64_t serial_threshold_base(std::int64_t offset, bool threshold_on, int32_t threshold);

// The counted start text of a serial object: EAN/UPC data without its check digit
// and add-on (digits one short of the symbol have none and count whole), GS1-128
// element strings without a trailing element check digit.
std::string serial_start_text(const ShapeRecord& shape, int32_t* gs1_check_digit = nullptr);

// Check digit of the last element of a GS1 element string by its segment list
// ("2-14,2-3": AI and data length per element, the check digit counted in).
std::string gs1_element_check_digit(const std::string& element_string, const std::string& segment_list);
// True when the last element of the data carries a check digit as its last character.
bool gs1_segment_ends_with_check_digit(const std::string& data, const std::string& segment_list);

// Fresh counters and cleared run flags on every serial object of g_objects.
void reset_serial_counters();
// The same for the object at that index of g_objects (1-based) alone.
void rewind_serial_object(int32_t index);
// Starts every serial object's counter for a run and marks the per-copy object.
void prepare_serial_counters(const PrintQuantity& quantity);

// The text (text objects), or data (barcodes), of serial object `index` on the label
// of record k, copy j; nullopt when a down-counting value fell below zero and the
// object is left off this label. Keeps the restart base in the stored object.
std::optional<std::string> serial_text_for_label(int32_t index, std::int64_t record, std::int64_t copy);

// After a complete job of `records` records: every serial object that updates after
// printing stores the value that follows the last record. Nothing when the job was
// limited to a page list. Returns the indexes of the objects changed; sets g_modified
// for every complete job.
std::optional<std::vector<int32_t>> commit_serial_numbers(std::int64_t records, const std::vector<int32_t>& page_list);

} // namespace kv::vardata

namespace kv::vardata {
// A linear barcode's data for a serial value: EAN/UPC types gain their check digit
// and the object's add-on, GS1-128 element strings their element check digit when
// the run preparation cut one off.
std::string serial_barcode_data(const LinearBarcodeProps& p, const std::string& value);
} // namespace kv::vardata
