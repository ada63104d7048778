#include "barcode/linear/linear_data.h"

#include "barcode/linear/barcode_types.h"
#include "barcode/linear/check_digits.h"

#include <algorithm>

namespace kv {

namespace {

std::string with_mod10(const std::string& base) { return base + mod10_check_digit_weighted(base); }
std::string with_ean13(const std::string& base) { return base + std::to_string(ean13_check_digit(base)); }

}  // namespace

std::string sample_barcode_data(int32_t type) {
    switch (type) {
        case BC_I2OF5:
        case BC_INDUSTRIAL_2OF5:
        case BC_MATRIX_2OF5: return "1234567890";
        case BC_CODE39: return "CODE39";
        case BC_CODE39_EXT: return "Code39 Ext";
        case BC_CODE128A: return "CODE128A";
        case BC_CODE128B: return "Code128B";
        case BC_CODE128C: return "12345678";
        case BC_CODE93: return "CODE93";
        case BC_CODE93_EXT: return "Code93 Ext";
        case BC_MSI: return "123456";
        case BC_POSTNET: return "123456789";
        case BC_CODABAR: return "A123456B";
        case BC_EAN8: return "96385074";
        case BC_EAN13: return with_ean13("690123456789");
        case BC_UPCA: return "036000291452";
        case BC_UPCE: return "4252614";
        case BC_UPCE_INVERTED: return "4252611";  // number system 1
        case BC_UPC_SUPP2: return "12";
        case BC_UPC_SUPP5: return "52495";
        case BC_GS1_128A:
        case BC_GS1_128C:
        case BC_GS1_128_AUTO:
        case BC_GS1_128_MULTI: return "0109501101530003";
        case BC_GS1_128B: return "10ABC123";
        case BC_CODE128_AUTO: return "Korvell128";
        case BC_ELEC_SUPERVISION:
        case BC_DRUG_SUPERVISION: return "81234567890123456789";
        case BC_ITF14:
        case BC_SCC14_ITF: return with_mod10("1501234567890");
        case BC_SSCC18: return with_mod10("34000123450000000");
        case BC_EAN14:
        case BC_SCC14_GS1: return with_mod10("0950110153000");
        case BC_MAIL: return "47312482" + s10_check_digit("47312482");
        case BC_CODE11: return "123-4567";
        case BC_TELEPEN: return "Telepen";
        case BC_LOGMARS: return "LOGMARS";
        case BC_PDF417:
        case BC_QR:
        case BC_DATAMATRIX:
        case BC_MAXICODE:
        case BC_MICROPDF417: return "Korvell";
        default: return {};
    }
}

std::string complete_linear_barcode_data(int32_t type, const std::string& data, int32_t check_digit) {
    switch (type) {
        case BC_I2OF5:
        case BC_INDUSTRIAL_2OF5:
        case BC_MATRIX_2OF5:
        case BC_ITF14:
        case BC_SCC14_ITF: {
            // ITF-14 and SCC-14 data of 14 digits already ends in its check digit.
            if ((type == BC_ITF14 || type == BC_SCC14_ITF) && data.size() == 14) return data;
            bool odd = data.size() % 2 == 1;
            if (check_digit) return odd ? data + mod10_check_digit(data) : "0" + data + mod10_check_digit("0" + data);
            return odd ? "0" + data : data;
        }
        case BC_CODE39:
        case BC_CODE39_EXT:
        case BC_LOGMARS: return check_digit ? data + code39_check_char(data) : data;
        case BC_EAN14:
        case BC_SCC14_GS1:
            if (!check_digit) return data;
            if (data.size() == 13) return "01" + data + mod10_check_digit_weighted(data);
            if (data.size() == 14) return "01" + data;
            return data;
        case BC_SSCC18:
            if (!check_digit) return data;
            if (data.size() == 17) return "00" + data + mod10_check_digit_weighted(data);
            if (data.size() == 18) return "00" + data;
            return data;
        default: return data;
    }
}

CheckDigitFinding examine_check_digit(int32_t type, const std::string& text) {
    CheckDigitFinding f;
    size_t first = 1;  // first data place the check digit is computed over
    switch (type) {
        case BC_EAN13: f.position = 13; break;
        case BC_EAN8: f.position = 8; break;
        case BC_UPCA: f.position = 12; break;
        case BC_UPCE:
        case BC_UPCE_INVERTED: f.position = 7; break;
        case BC_MAIL:
            f.position = 11;
            first = 3;
            break;
        default: return f;
    }
    // Every data place must be there; only the check digit itself may be missing.
    if (text.size() + 1 < f.position) {
        f.verdict = CHECK_DIGIT_TOO_SHORT;
        return f;
    }
    std::string places = text.substr(first - 1, f.position - first);
    f.expected = type == BC_MAIL ? s10_check_digit(places) : std::to_string(check_digit_for_type(type, places));
    bool present = text.size() >= f.position;
    f.verdict = (present && text[f.position - 1] == f.expected[0]) ? CHECK_DIGIT_CORRECT : CHECK_DIGIT_WRONG;
    return f;
}

std::string apply_check_digit_correction(const std::string& text, const CheckDigitFinding& finding) {
    if (finding.verdict != CHECK_DIGIT_WRONG || finding.expected.empty() || finding.position == 0) return text;
    std::string out = text;
    if (out.size() >= finding.position) out[finding.position - 1] = finding.expected[0];
    else if (out.size() + 1 == finding.position) out += finding.expected;
    return out;
}

std::string check_digit_examined_text(const CheckDigitTarget& target) {
    return target.additional_chars ? target.head + target.data + target.tail : target.data;
}

std::string check_digit_question(const std::string& text, const std::string& expected,
                                 const std::function<std::string(const std::string&)>& translate) {
    return translate("条码") + translate("“") + text + translate("”") + translate("校验码不正确，应该等于") + expected +
           translate("，请问是否修正？");
}

CheckDigitRun run_check_digit_command(std::vector<CheckDigitTarget>& targets,
                                      const std::function<bool(const std::string&, const std::string&)>& ask) {
    CheckDigitRun run;
    bool any_wrong = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        CheckDigitTarget& t = targets[i];
        std::string text = check_digit_examined_text(t);
        CheckDigitFinding f = examine_check_digit(t.type, text);
        if (f.verdict == CHECK_DIGIT_TOO_SHORT) {
            // No digit can be computed over places that are not there.
            ++run.too_short;
            continue;
        }
        if (f.verdict != CHECK_DIGIT_WRONG) continue;
        any_wrong = true;
        if (!ask(text, f.expected)) {
            run.stopped = true;
            break;
        }
        std::string corrected = apply_check_digit_correction(text, f);
        if (t.additional_chars) {
            size_t n = t.head.size(), m = t.tail.size();
            if (n + m > corrected.size()) m = corrected.size() - std::min(n, corrected.size());
            t.head = corrected.substr(0, std::min(n, corrected.size()));
            t.tail = corrected.substr(corrected.size() - m);
            t.data = corrected.substr(t.head.size(), corrected.size() - t.head.size() - m);
        } else {
            t.data = corrected;
        }
        ++run.corrected;
        run.changed.push_back(i);
    }
    run.redraw = run.corrected > 0;
    run.nothing_found = !any_wrong && run.too_short == 0;
    return run;
}

std::string serial_style_alphabet(int32_t style) {
    const std::string digits = "0123456789";
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto without = [&](const std::string& drop) {
        std::string out = digits;
        for (char c : letters)
            if (drop.find(c) == std::string::npos) out += c;
        return out;
    };
    switch (style) {
        case 0: return digits;
        case 1: return digits + "ABCDEF";
        case 2: return letters;
        case 3: return digits + letters;
        case 4: return without("ILOQ");
        case 5: return without("IOQU");
        case 6: return without("IO");
        default: return {};
    }
}

std::string supervision_code_text(const std::string& data) {
    return data.size() > 20 ? data.substr(data.size() - 20) : data;
}

}  // namespace kv
