#pragma once
// What the painter uses of the linear encoders and the GS1 tables.

#include <string>

namespace kv {

// Encodes data of a linear type into a module string; false (out unchanged) on failure.
bool encode_linear_barcode(const std::string& data, int type, int check_digit, std::string& module_string,
                           int code128_start);
void set_gs1_ai_list(const std::string& list);
void set_gs1_plain_ai_text(int flag);
std::string split_gs1_element_string(std::string& text, int unused);
// Data length of an AI (fixed length or the maximum of a variable one), -1 when unknown.
int lookup_gs1_ai(const std::string& code, int& variable, int& index);

} // namespace kv
