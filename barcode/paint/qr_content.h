#pragma once
// The structured contents the QR helper window composes (business cards, text
// messages, web addresses, bookmarks, e-mail) and reads back into its fields,
// and the UPS message of the MaxiCode window. Pure text work: the windows fill
// and read their boxes through these records.

#include <string>
#include <vector>

namespace kv {

struct MaxiCodeOptions;

// QrOptions content kinds.
enum QrContentKind : int {
    QR_TEXT = 0, QR_CARD_MOBILE = 1, QR_CARD_UNICOM = 2, QR_CARD_MECARD = 3, QR_CARD_VCARD = 4,
    QR_SMS_MOBILE = 5, QR_SMS_UNICOM = 6, QR_URL = 7, QR_BOOKMARK = 8, QR_MAIL = 9,
};

struct QrCard {
    std::string surname, given_name, mobile, telephone, telephone_ext, fax, fax_ext, title, department, company,
        address, postcode, email, website;
    bool operator==(const QrCard&) const = default;
};

struct QrFields {
    std::string text;                 // kind 0
    QrCard card;                      // kinds 1-4
    std::string sms_to, sms_text;     // kinds 5, 6
    std::string url;                  // kind 7
    std::string bookmark_title, bookmark_url;               // kind 8
    std::string mail_to, mail_subject, mail_body;           // kind 9
};

// The content text of a kind built from the fields.
std::string build_qr_content(int kind, const QrFields& fields);

// Reads a stored content back: the kind it was stored with, or QR_TEXT (the text
// field holding the content) when it does not have the kind's shape.
int parse_qr_content(int kind, const std::string& content, QrFields& fields);

// The MaxiCode window's UPS message.
struct MaxiCodeFields {
    std::string mode = "2";
    std::string postal_code = "450000", country = "156", service_class = "012";
    std::string tracking = "1Z985715269", shipper = "06X688", pickup_day = "097", shipment_id;
    std::string package_number = "100", package_count = "2", weight = "6.5", address_check = "Y";
    std::string street = "#", city, state;
};

// The object's data text built by the OK button: lines joined by CR LF. Returns the
// message of the first check that fails in `error` and "" then.
std::string build_maxicode_data(const MaxiCodeFields& f, std::string& error);
// The fields shown for a stored secondary message (boxes without a piece keep their defaults).
MaxiCodeFields parse_maxicode_secondary(const std::string& mode, const std::string& postal_code,
                                        const std::string& country, const std::string& service_class,
                                        const std::string& secondary);

// The MaxiCode record's texts from a data text of CR LF lines: line 1 the mode, 5 the
// postal code, 7 the country, 9 the service class; lines 6, 8 and 10 dropped; all
// others joined in order into the secondary message.
struct MaxiCodeTexts {
    std::string mode, postal_code, country, service_class, secondary_message;
};
MaxiCodeTexts split_maxicode_text(const std::string& data);
// A carrier message's mode, postal code, country, service class and message, as its
// text holds them, into the options.
void take_maxicode_fields(MaxiCodeOptions& options, const std::string& data);

} // namespace kv
