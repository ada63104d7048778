/*
 * Prepares and repairs the data strings of barcode objects: sample data per type, completion with
 * check digits and GS1 prefixes, EAN/UPC add-ons, serial alphabets and supervision codes. The
 * check-digit command joins each target's texts, examines the digit at its fixed place, asks
 * before a correction, and splits the corrected text back into head, data and tail. Places are
 * counted in columns but replaced by bytes, so a finding carries byte offsets and is valid only
 * for the text it was made from.
 */
#include "barcode/linear/linear_data.h"

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "platform/text/chars.h"
#include "platform/text/ui_text.h"

#include <algorithm>

namespace kv {

namespace {

std::string with_mod10(const std::string& base) { return base + mod10_check_digit_weighted(base); }
// This check digit comes as a number, so it needs converting to text before it is appended.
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
        // Six digits and the check digit; the number system is not part of the data. It does enter
        // the sum, which is why the same six digits end in 4 here and in 1 for the inverted type.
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
        // The 2D types share one sample text, and an unknown type gets an empty string.
        default: return is_2d_barcode_type(type) ? "Korvell" : std::string();
    }
}

std::string complete_linear_barcode_data(int32_t type, const std::string& data, int32_t check_digit,
                                         bool with_gs1_prefixes) {
    switch (type) {
        case BC_I2OF5:
        case BC_INDUSTRIAL_2OF5:
        case BC_MATRIX_2OF5:
        case BC_ITF14:
        case BC_SCC14_ITF: {
            // ITF-14 and SCC-14 data of 14 digits already ends in its check digit.
            if ((type == BC_ITF14 || type == BC_SCC14_ITF) && data.size() == 14) return data;
            // Digits are encoded in pairs, so the result must have an even length. With a check
            // digit, 2468 becomes 02468 plus the digit, and the added 0 is part of the sum;
            // without one, 123 becomes 0123.
            bool odd = data.size() % 2 == 1;
            if (check_digit) return odd ? data + mod10_check_digit(data) : "0" + data + mod10_check_digit("0" + data);
            return odd ? "0" + data : data;
        }
        case BC_CODE39:
        case BC_LOGMARS: return check_digit ? data + code39_check_char(data) : data;
        // The extended variant has its own function because one character can stand for two symbol
        // characters, and both count.
        case BC_CODE39_EXT: return check_digit ? data + code39_extended_check_char(data) : data;
        case BC_EAN14:
        case BC_SCC14_GS1:
            if (!check_digit || !with_gs1_prefixes) return data;
            // Both lengths end as 16 characters: 0950110153000 gains 01 in front and its digit 3
            // behind, while 14 digits already hold the check digit and gain only the 01. Other
            // lengths pass unchanged.
            if (data.size() == 13) return "01" + data + mod10_check_digit_weighted(data);
            if (data.size() == 14) return "01" + data;
            return data;
        case BC_SSCC18:
            if (!check_digit || !with_gs1_prefixes) return data;
            // 17 digits gain 00 and a check digit, 18 only the 00, so both give 20.
            if (data.size() == 17) return "00" + data + mod10_check_digit_weighted(data);
            if (data.size() == 18) return "00" + data;
            return data;
        default: return data;
    }
}

std::string with_ean_upc_check_digit(int32_t type, const std::string& data) {
    const int main = ean_main_length(type);
    // Acts only on data exactly one short of the full length, so EAN-8 9638507 becomes 96385074
    // and complete data does not get a second digit.
    if (main == 0 || data.size() + 1 != static_cast<size_t>(main)) return data;
    for (char c : data)
        if (c < '0' || c > '9') return data;
    // A negative result means no digit could be computed, and the data is returned unchanged.
    const int32_t d = check_digit_for_type(type, data);
    return d >= 0 ? data + std::to_string(d) : data;
}

// Lengths include the check digit. Callers rely on 0 for types without a main part.
int ean_main_length(int32_t type) {
    switch (type) {
        case BC_EAN13: return 13;
        case BC_EAN8: return 8;
        case BC_UPCA: return 12;
        case BC_UPCE: return 7;
        default: return 0;
    }
}

std::string ean_addon_text(int32_t type, const std::string& data, int32_t five_digits) {
    const size_t n = five_digits ? 5 : 2;
    const size_t main = static_cast<size_t>(ean_main_length(type));
    std::string rest = data.size() > main ? data.substr(main) : std::string();
    // Pads before cutting, so an add-on of any length comes out with n characters: a rest of "1"
    // becomes "100" and then "10".
    rest += std::string(n, '0');
    return rest.substr(0, n);
}

namespace {

// Ties a column to the bytes it came from, so that a correction can replace a whole character.
struct Column {
    size_t offset, length;  // the character's bytes
    char ascii;             // the character when it is ASCII, else 0
};

// One entry per column: a character outside ASCII fills two.
std::vector<Column> columns_of(const std::string& text) {
    std::vector<Column> cols;
    for (size_t i = 0; i < text.size();) {
        // Made unsigned because plain char may be signed, and bytes from 0x80 up would then
        // compare as negative.
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            cols.push_back({i, 1, static_cast<char>(b)});
            ++i;
            continue;
        }
        // The lead byte gives the length of the UTF-8 sequence. The loop below stops early at a
        // byte that does not continue it, so a broken sequence does not swallow the next
        // character.
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        size_t end = i + 1;
        while (end < text.size() && end < i + len && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        cols.push_back({i, end - i, 0});
        // The second column points to the same bytes as the first, so whichever half lies on the
        // check position, the correction covers the character.
        cols.push_back({i, end - i, 0});
        i = end;
    }
    return cols;
}

}  // namespace

CheckDigitFinding examine_check_digit(int32_t type, const std::string& text) {
    // Positions count from 1 and include the check digit's own place.
    CheckDigitFinding f;
    size_t first = 1;  // first data place the check digit is computed over
    switch (type) {
        case BC_EAN13: f.position = 13; break;
        case BC_EAN8: f.position = 8; break;
        case BC_UPCA: f.position = 12; break;
        case BC_UPCE:
        case BC_UPCE_INVERTED: f.position = 7; break;
        case BC_MAIL:
            // Two leading letters and eight digits come before the check digit, as in
            // RR473124829CN: columns 3 to 10 are summed and column 11 is checked.
            f.position = 11;
            first = 3;
            break;
        default: return f;
    }
    const std::vector<Column> cols = columns_of(text);
    // Every data place must be there; only the check digit itself may be missing.
    if (cols.size() + 1 < f.position) {
        // For EAN-13, 11 columns end here, while 12 go on because only the check digit is missing.
        f.verdict = CHECK_DIGIT_TOO_SHORT;
        return f;
    }
    std::string places;
    // Columns outside ASCII are passed on as '?', which keeps the number of places right.
    for (size_t c = first - 1; c + 1 < f.position; ++c) places += cols[c].ascii ? cols[c].ascii : '?';
    f.expected = type == BC_MAIL ? s10_check_digit(places) : std::to_string(check_digit_for_type(type, places));
    if (cols.size() >= f.position) {
        const Column& stored = cols[f.position - 1];
        f.byte_offset = stored.offset;
        f.byte_length = stored.length;
        f.verdict = stored.ascii == f.expected[0] ? CHECK_DIGIT_CORRECT : CHECK_DIGIT_WRONG;
    } else {
        // The digit is missing, so the finding marks an empty range at the end, and the correction
        // inserts there: 400638133393 gets offset 12, length 0 and the digit 1.
        f.byte_offset = text.size();
        f.byte_length = 0;
        f.verdict = CHECK_DIGIT_WRONG;
    }
    return f;
}

std::string apply_check_digit_correction(const std::string& text, const CheckDigitFinding& finding) {
    // Findings other than a wrong digit, and offsets beyond the text, leave it unchanged.
    if (finding.verdict != CHECK_DIGIT_WRONG || finding.expected.empty() || finding.byte_offset > text.size())
        return text;
    std::string out = text;
    // The whole character at the check position is replaced, never a part of one.
    out.replace(finding.byte_offset, std::min(finding.byte_length, text.size() - finding.byte_offset),
                finding.expected);
    return out;
}

std::string check_digit_examined_text(const CheckDigitTarget& target) {
    return target.additional_chars ? target.head + target.data + target.tail : target.data;
}

std::string check_digit_question(const std::string& text, const std::string& expected) {
    // The English question ends its sentence on a word, and the digit follows it.
    return text::join_words({text::ui_text("条码") + text::ui_text("“") + text + text::ui_text("”") +
                                 text::ui_text("校验码不正确，应该等于"),
                             expected, text::ui_text("，请问是否修正？")});
}

// Changes the targets in place and reports their indices. Corrections made before a refusal stay.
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
        // Set before asking, so a refused correction is not reported as nothing found.
        any_wrong = true;
        if (!ask(text, f.expected)) {
            // A refusal ends the whole run, not just this target; the ones after it are not
            // examined.
            run.stopped = true;
            break;
        }
        std::string corrected = apply_check_digit_correction(text, f);
        if (t.additional_chars) {
            // The corrected text is one string, so the old lengths of head and tail serve to cut
            // it apart again.
            size_t n = t.head.size(), m = t.tail.size();
            // A replaced character of several bytes shortens the part it was in.
            if (f.byte_length > 1) {
                // A character of 3 bytes replaced by one digit makes the text 2 bytes shorter. The
                // part where the character starts gives them up; when that is the data, n and m
                // stay as they are.
                size_t shrink = f.byte_length - 1;
                if (f.byte_offset < n) n -= shrink;
                else if (f.byte_offset >= text.size() - m) m -= shrink;
            }
            // Keeps head and tail within the corrected text, as the size minus m would otherwise
            // wrap around below zero.
            if (n + m > corrected.size()) m = corrected.size() - std::min(n, corrected.size());
            t.head = corrected.substr(0, std::min(n, corrected.size()));
            t.tail = corrected.substr(corrected.size() - m);
            // The data is what lies between, so the three parts joined give exactly the corrected
            // text.
            t.data = corrected.substr(t.head.size(), corrected.size() - t.head.size() - m);
        } else {
            t.data = corrected;
        }
        ++run.corrected;
        run.changed.push_back(i);
    }
    run.redraw = run.corrected > 0;
    // Texts that were too short also count as something to report.
    run.nothing_found = !any_wrong && run.too_short == 0;
    return run;
}

std::string serial_style_alphabet(int32_t style) {
    const std::string digits = "0123456789";
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Takes the digits and the letters not listed, so dropping four letters leaves 10 + 22 = 32
    // characters; letter order is kept.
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
        // An unknown style gives an empty alphabet, which callers must handle before counting with
        // it.
        default: return {};
    }
}

std::string supervision_code_text(const std::string& data) {
    // Keeps the last 20 characters, so 22 characters lose their first two.
    return data.size() > 20 ? data.substr(data.size() - 20) : data;
}

std::string supervision_symbol_data(const std::string& object_data, const std::string& code) {
    // Puts those first two characters back, but only when the object data has exactly 22 and the
    // code exactly 20; otherwise the code stands alone.
    if (code.size() != 20 || object_data.size() != 22) return code;
    return object_data.substr(0, 2) + code;
}

}  // namespace kv
