#include "barcode/paint/qr_content.h"

#include "document/records.h"

#include "barcode/paint/text_helpers.h"

namespace kv {

namespace {

std::string with_ext(const std::string& number, const std::string& ext) {
    std::string trimmed;
    for (char c : ext)
        if (c != ' ') trimmed += c;
    return trimmed.empty() ? number : number + "P" + ext;
}

// The piece without the first occurrence of a prefix, wherever it stands.
std::string without(const std::string& piece, const std::string& prefix) {
    std::string s = piece;
    const auto at = s.find(prefix);
    if (at != std::string::npos) s.erase(at, prefix.size());
    return s;
}

void split_number(const std::string& piece, std::string& number, std::string& ext) {
    const auto parts = split_at(piece, "P");
    if (!parts.empty()) number = parts[0];
    if (parts.size() == 2) ext = parts[1];
}

void split_name(const std::string& piece, const std::string& sep, QrCard& card) {
    const auto parts = split_at(piece, sep);
    if (!parts.empty()) card.surname = parts[0];
    if (parts.size() == 2) card.given_name = parts[1];
}

const char* card_head(int kind) {
    switch (kind) {
    case QR_CARD_MOBILE: return "<SOH><DLE>CARD:";
    case QR_CARD_UNICOM: return "<DC1><DLE>CARD:";
    default: return "MECARD:";
    }
}

} // namespace

std::string build_qr_content(int kind, const QrFields& f) {
    const QrCard& c = f.card;
    switch (kind) {
    case QR_TEXT: return f.text;
    case QR_CARD_MOBILE:
    case QR_CARD_UNICOM:
    case QR_CARD_MECARD:
        return std::string(card_head(kind)) + "N:" + c.surname + "," + c.given_name + ";" + "TIL:" + c.title + ";" +
               "DIV:" + c.department + ";" + "COR:" + c.company + ";" + "ADR:" + c.address + ";" + "ZIP:" +
               c.postcode + ";" + "TEL:" + with_ext(c.telephone, c.telephone_ext) + ";" + "M:" + c.mobile + ";" +
               "FAX:" + with_ext(c.fax, c.fax_ext) + ";" + (kind == QR_CARD_MECARD ? "EMAIL:" : "EM:") + c.email +
               ";" + "URL:" + c.website + ";;";
    case QR_CARD_VCARD: {
        const std::string lines[] = {"BEGIN:VCARD", "N:" + c.surname + ";" + c.given_name,
                                     "FN:" + c.given_name + " " + c.surname, "TITLE:" + c.title,
                                     "DIV:" + c.department, "ORG:" + c.company, "ADR:" + c.address,
                                     "ZIP:" + c.postcode, "TEL:" + with_ext(c.telephone, c.telephone_ext),
                                     "M:" + c.mobile, "FAX:" + with_ext(c.fax, c.fax_ext), "EMAIL:" + c.email,
                                     "URL:" + c.website, "END:VCARD"};
        std::string out;
        for (std::size_t i = 0; i < 14; ++i) out += (i ? "\r\n" : "") + lines[i];
        return out;
    }
    case QR_SMS_MOBILE:
    case QR_SMS_UNICOM:
        return std::string(kind == QR_SMS_MOBILE ? "<SOH><DLE>SMS:" : "<DC1><DLE>SMS:") + "SM:" + f.sms_to + ";" +
               "TXT:" + f.sms_text + ";;";
    case QR_URL: return "URL:" + f.url;
    case QR_BOOKMARK: return "<SOH><DLE>BOOKMARK:SUB:" + f.bookmark_title + ";" + "URL:" + f.bookmark_url + ";;";
    case QR_MAIL:
        return "<SOH><DLE>MAIL:TO:" + f.mail_to + ";" + "SUB:" + f.mail_subject + ";" + "TXT:" + f.mail_body + ";;";
    default: return {};
    }
}

int parse_qr_content(int kind, const std::string& content, QrFields& f) {
    auto plain = [&] {
        f.text = content;
        return int(QR_TEXT);
    };
    QrCard& c = f.card;
    switch (kind) {
    case QR_CARD_MOBILE:
    case QR_CARD_UNICOM:
    case QR_CARD_MECARD: {
        const auto p = split_at(content, ";");
        if (p.size() != 12) return plain();
        split_name(without(p[0], std::string(card_head(kind)) + "N:"), ",", c);
        c.title = without(p[1], "TIL:");
        c.department = without(p[2], "DIV:");
        c.company = without(p[3], "COR:");
        c.address = without(p[4], "ADR:");
        c.postcode = without(p[5], "ZIP:");
        split_number(without(p[6], "TEL:"), c.telephone, c.telephone_ext);
        c.mobile = without(p[7], "M:");
        split_number(without(p[8], "FAX:"), c.fax, c.fax_ext);
        c.email = without(p[9], kind == QR_CARD_MECARD ? "EMAIL:" : "EM:");
        c.website = without(p[10], "URL:");
        return kind;
    }
    case QR_CARD_VCARD: {
        const auto p = split_at(content, "\r\n");
        if (p.size() != 14) return plain();
        split_name(without(p[1], "N:"), ";", c);
        c.title = without(p[3], "TITLE:");
        c.department = without(p[4], "DIV:");
        c.company = without(p[5], "ORG:");
        c.address = without(p[6], "ADR:");
        c.postcode = without(p[7], "ZIP:");
        split_number(without(p[8], "TEL:"), c.telephone, c.telephone_ext);
        c.mobile = without(p[9], "M:");
        split_number(without(p[10], "FAX:"), c.fax, c.fax_ext);
        c.email = without(p[11], "EMAIL:");
        c.website = without(p[12], "URL:");
        return kind;
    }
    case QR_SMS_MOBILE:
    case QR_SMS_UNICOM: {
        const auto p = split_at(content, ";");
        if (p.size() != 3) return plain();
        f.sms_to = without(p[0], kind == QR_SMS_MOBILE ? "<SOH><DLE>SMS:SM:" : "<DC1><DLE>SMS:SM:");
        f.sms_text = without(p[1], "TXT:");
        return kind;
    }
    case QR_URL:
        if (content.find("URL:") == std::string::npos) return plain();
        f.url = without(content, "URL:");
        return kind;
    case QR_BOOKMARK: {
        const auto p = split_at(content, ";");
        if (p.size() != 3) return plain();
        f.bookmark_title = without(p[0], "<SOH><DLE>BOOKMARK:SUB:");
        f.bookmark_url = without(p[1], "URL:");
        return kind;
    }
    case QR_MAIL: {
        const auto p = split_at(content, ";");
        if (p.size() != 4) return plain();
        f.mail_to = without(p[0], "<SOH><DLE>MAIL:TO:");
        f.mail_subject = without(p[1], "SUB:");
        f.mail_body = without(p[2], "TXT:");
        return kind;
    }
    default:
        return plain();
    }
}

std::string build_maxicode_data(const MaxiCodeFields& f, std::string& error) {
    error.clear();
    const auto count = split_characters(f.postal_code).size();
    if (f.mode == "3" && count > 6) error = "邮政编码长度不能大于 6 ！";
    const std::pair<const std::string*, const char*> required[] = {
        {&f.postal_code, "邮政编码不能为空！"}, {&f.country, "国家码不能为空！"},
        {&f.service_class, "服务等级不能为空！"}, {&f.tracking, "索引号不能为空！"},
        {&f.shipper, "UPS邮递编号不能为空！"}, {&f.pickup_day, "取件日期不能为空！"},
        {&f.package_number, "包裹号不能为空！"}, {&f.package_count, "包裹总数不能为空！"},
        {&f.weight, "包裹重量不能为空！"}, {&f.address_check, "地址检验不能为空！"}};
    for (const auto& [value, message] : required)
        if (error.empty() && value->empty()) error = message;
    if (!error.empty()) return {};
    // The shipment identifier and street boxes are not read: their places stay empty.
    const std::vector<std::string> lines = {
        f.mode, "[)>\\RS01", "\\GS", "96", f.postal_code, "\\GS", f.country, "\\GS", f.service_class, "\\GS",
        f.tracking, "\\GS", "UPSN", "\\GS", f.shipper, "\\GS", f.pickup_day, "\\GS", "\\GS",
        f.package_number + "/" + f.package_count, "\\GS", f.weight, "\\GS", f.address_check, "\\GS", "\\GS"};
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    if (!f.city.empty()) out += f.city + "\r\n";
    out += "\\GS\r\n";
    if (!f.state.empty()) out += f.state + "\r\n";
    out += "\\RS\\EOT";
    return out;
}

MaxiCodeFields parse_maxicode_secondary(const std::string& mode, const std::string& postal_code,
                                        const std::string& country, const std::string& service_class,
                                        const std::string& secondary) {
    MaxiCodeFields f;
    f.mode = mode;
    f.postal_code = postal_code;
    f.country = country;
    f.service_class = service_class;
    const auto p = split_at(secondary, "\\GS");
    const auto n = p.size();
    if (n >= 2) f.tracking = p[1].size() >= 2 ? p[1].substr(2) : std::string();
    if (n >= 4) f.shipper = p[3];
    if (n >= 5) f.pickup_day = p[4];
    if (n >= 6) f.shipment_id = p[5];
    if (n >= 7) {
        const auto parts = split_at(p[6], "/");
        if (!parts.empty()) f.package_number = parts[0];
        if (parts.size() >= 2) f.package_count = parts[1];
    }
    if (n >= 8) f.weight = p[7];
    if (n >= 9) f.address_check = p[8];
    if (n >= 10) f.street = p[9];
    if (n >= 11) f.city = p[10];
    if (n >= 12) {
        const auto parts = split_at(p[11], "\\RS");
        f.state = parts.empty() ? std::string() : parts[0];
    }
    return f;
}

MaxiCodeTexts split_maxicode_text(const std::string& data) {
    MaxiCodeTexts t;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= data.size()) {
        const auto end = data.find("\r\n", start);
        lines.push_back(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        switch (i + 1) {
        case 1: t.mode = lines[i]; break;
        case 5: t.postal_code = lines[i]; break;
        case 7: t.country = lines[i]; break;
        case 9: t.service_class = lines[i]; break;
        case 6: case 8: case 10: break;
        default: t.secondary_message += lines[i]; break;
        }
    }
    return t;
}

void take_maxicode_fields(MaxiCodeOptions& options, const std::string& data) {
    const MaxiCodeTexts t = split_maxicode_text(data);
    options.mode = t.mode;
    options.postal_code = t.postal_code;
    options.country_code = t.country;
    options.service_class = t.service_class;
    options.secondary_message = t.secondary_message;
}

} // namespace kv
