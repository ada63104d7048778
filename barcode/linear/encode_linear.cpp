// The type dispatcher of the linear encoders.
#include <utility>

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_encoders.h"

namespace kv {

namespace {

// With the check-digit flag a single element whose AI ends in a check digit
// and whose data is one digit short gets that digit; complete data is left alone.
std::string complete_gs1_check_digit(const std::string& data, int32_t check_digit) {
    if (!check_digit) return data;
    for (size_t ai_len = 2; ai_len <= 4 && ai_len < data.size(); ++ai_len) {
        std::string ai = data.substr(0, ai_len);
        int32_t variable = 0, index = 0;
        int32_t n = lookup_gs1_ai(ai, variable, index);
        if (n < 0) continue;
        if (!gs1_ai_has_check_digit(ai) || variable != 0) return data;
        std::string body = data.substr(ai_len);
        if (body.size() + 1 != static_cast<size_t>(n)) return data;
        for (char c : body)
            if (c < '0' || c > '9') return data;
        return data + mod10_check_digit_weighted(body);
    }
    return data;
}

// Data of a one-text GS1-128 type: its check digit, then an FNC1 after every
// element that needs one.
std::string gs1_family_form(const std::string& data, int32_t check_digit) {
    return gs1_with_separators(complete_gs1_check_digit(data, check_digit));
}

std::string encode_gs1_multi(const std::string& data, int32_t check_digit, int32_t start) {
    std::string rest = data;
    std::string joined = split_gs1_element_string(rest, 1);
    // Characters the segment list does not reach stay in the symbol.
    if (joined != data) joined += rest;
    return encode_gs1_128(complete_gs1_check_digit(joined, check_digit), Code128Mode::Auto, start);
}

std::string encode_by_type(const std::string& data, int32_t type, int32_t check_digit, int32_t start) {
    switch (type) {
        case BC_I2OF5: return encode_interleaved_2of5(data);
        case BC_ITF14:
        case BC_SCC14_ITF:
            // ITF-14 and SCC-14 carry exactly fourteen digits.
            return data.size() == 14 ? encode_interleaved_2of5(data) : std::string();
        case BC_INDUSTRIAL_2OF5: return encode_industrial_2of5(data);
        case BC_MATRIX_2OF5: return encode_matrix_2of5(data);
        case BC_CODE39:
        case BC_LOGMARS: return encode_code39(data);
        case BC_CODE39_EXT: return encode_code39_extended(data, check_digit != 0);
        case BC_CODE128A: return encode_code128(data, Code128Mode::SetA, start);
        case BC_CODE128B: return encode_code128(data, Code128Mode::SetB, start);
        case BC_CODE128C:
        case BC_DRUG_SUPERVISION: return encode_code128(data, Code128Mode::SetC, start);
        case BC_CODE128_AUTO:
        case BC_MAIL: return encode_code128(data, Code128Mode::Auto, start);
        case BC_GS1_128A: return encode_gs1_128(gs1_family_form(data, check_digit), Code128Mode::SetA, start);
        case BC_GS1_128B: return encode_gs1_128(gs1_family_form(data, check_digit), Code128Mode::SetB, start);
        case BC_GS1_128C: return encode_gs1_128(gs1_family_form(data, check_digit), Code128Mode::SetC, start);
        // The supervision code is twenty digits behind its AI, never read as elements.
        case BC_ELEC_SUPERVISION:
            return encode_gs1_128(complete_gs1_check_digit(data, check_digit), Code128Mode::SetC, start);
        case BC_GS1_128_AUTO:
        case BC_SSCC18:
        case BC_EAN14:
        case BC_SCC14_GS1:
            return encode_gs1_128(gs1_family_form(data, check_digit), Code128Mode::Auto, start);
        case BC_GS1_128_MULTI: return encode_gs1_multi(data, check_digit, start);
        case BC_CODE93: return encode_code93(data);
        case BC_CODE93_EXT: return encode_code93_extended(data);
        case BC_MSI: return encode_msi(data);
        case BC_POSTNET: return encode_postnet(data);
        case BC_CODABAR: return encode_codabar(data);
        case BC_EAN8: return encode_ean8(data);
        case BC_EAN13: return encode_ean13(data);
        case BC_UPCA: return encode_upca(data);
        case BC_UPCE: return encode_upce(data, false);
        case BC_UPCE_INVERTED: return encode_upce(data, true);
        case BC_UPC_SUPP2: return encode_ean_addon(data, 2);
        case BC_UPC_SUPP5: return encode_ean_addon(data, 5);
        case BC_CODE11: return encode_code11(data);
        case BC_TELEPEN: return encode_telepen(data);
        default: return {};
    }
}

}  // namespace

bool encode_linear_barcode(const std::string& data, int32_t type, int32_t check_digit, std::string& modules,
                           int32_t code128_start) {
    if (data.empty() || data.size() > kMaxLinearDataLength) return false;
    // The common symbologies append into a reused buffer, so that steady
    // redrawing allocates nothing (the program draws from one thread).
    static std::string scratch;
    scratch.clear();
    bool ok = false;
    switch (type) {
        case BC_EAN13: ok = encode_ean13_into(data, scratch); break;
        case BC_EAN8: ok = encode_ean8_into(data, scratch); break;
        case BC_UPCA: ok = encode_upca_into(data, scratch); break;
        case BC_UPCE: ok = encode_upce_into(data, false, scratch); break;
        case BC_UPCE_INVERTED: ok = encode_upce_into(data, true, scratch); break;
        case BC_CODE39:
        case BC_LOGMARS: ok = encode_code39_into(data, scratch); break;
        case BC_CODE128_AUTO:
        case BC_MAIL: ok = encode_code128_into(data, Code128Mode::Auto, code128_start, scratch); break;
        case BC_GS1_128_AUTO:
        case BC_SSCC18:
        case BC_EAN14:
        case BC_SCC14_GS1:
            if (!check_digit) {
                static std::string separated;
                separated.clear();
                append_gs1_with_separators(data, separated);
                ok = encode_gs1_128_into(separated, Code128Mode::Auto, code128_start, scratch);
                break;
            }
            [[fallthrough]];
        default:
            scratch = encode_by_type(data, type, check_digit, code128_start);
            ok = !scratch.empty();
            break;
    }
    if (!ok || scratch.empty()) return false;
    modules.assign(scratch);
    return true;
}

}  // namespace kv
