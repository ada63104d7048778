// The barcode painter asks for the linear encoders and GS1 helpers in namespace
// kv; they stand in the global namespace. This file joins the two.
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/paint/linear_services.h"

namespace kv {

bool encode_linear_barcode(const std::string& data, int type, int check_digit, std::string& module_string,
                           int code128_start)
{
    return ::encode_linear_barcode(data, type, check_digit, module_string, code128_start);
}

void set_gs1_ai_list(const std::string& list)
{
    ::set_gs1_ai_list(list);
}

void set_gs1_plain_ai_text(int flag)
{
    ::set_gs1_plain_ai_text(flag);
}

std::string split_gs1_element_string(std::string& text, int mode)
{
    return ::split_gs1_element_string(text, mode);
}

int lookup_gs1_ai(const std::string& code, int& variable, int& index)
{
    return ::lookup_gs1_ai(code, variable, index, 0);
}

} // namespace kv
