#pragma once
// Batch value generation: the series of the batch window's "生成(&E) " button,
// counted with a local SerialCounter, with the check digits of each barcode type.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kv::vardata {

enum class BatchMode { up, down, copy };

// One entry of the type list: item text, type code, description words.
struct BatchTypeEntry {
    const char* text;
    int type;
    const char* description;
    int max_length;  // 0: no limit
    bool digits;     // digits only
    bool upper;      // typed letters become upper case
    int check;       // 0 off, 1 choice, 2 forced
};
const std::vector<BatchTypeEntry>& batch_type_list();
const BatchTypeEntry* batch_type_entry(int type);

struct BatchRequest {
    std::string start;      // ends trimmed
    int type = 1000;
    std::int64_t step = 1;
    std::int64_t copies = 0;
    std::int64_t count = 10;
    BatchMode mode = BatchMode::up;
    bool check_on = false;  // "启用校验码"
    std::string check_text; // the text of "条码校验码" (EAN/UPC and mail types)
};

struct BatchValues {
    std::vector<std::string> values;
    bool fell_below_zero = false; // generation stopped early: "不能生成指定数目！"
};

// The check digit shown while the start number is typed ("" when none).
std::string batch_start_check_digit(int type, const std::string& box_text, bool check_on);
// The length refusal of a start number, or "" when it may be generated; its fixed words
// are translated, the number stays as it is.
std::string batch_length_problem(int type, const std::string& start, const std::string& head,
                                 const std::string& tail);

// The most values a generation gives: the data rows a batch file holds besides its header.
inline constexpr std::int64_t kMostBatchValues = 9'999'999;
// The most the copies box and the count box take, so that one value with its copies, or
// the values alone, fit in a batch.
inline constexpr std::int64_t kMostBatchCopies = kMostBatchValues - 1;
inline constexpr std::int64_t kMostBatchCount = kMostBatchValues;
// How many values the request gives, counted without making them; past
// kMostBatchValues it is kMostBatchValues + 1.
std::int64_t batch_value_count(const BatchRequest& request);

// Nothing when the request gives more than kMostBatchValues values.
BatchValues generate_batch_values(const BatchRequest& request);
// Brings every value to the longer of the first and last lengths with leading zeros.
void equalise_batch_lengths(std::vector<std::string>& values);
void shuffle_batch_values(std::vector<std::string>& values, std::mt19937& random);
// Head + (segmented) value + tail as the grid shows it.
std::string decorate_batch_value(const std::string& value, const std::string& head, const std::string& tail,
                                 const std::string& rule, const std::string& separator);

} // namespace kv::vardata
