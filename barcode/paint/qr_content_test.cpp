// QR helper contents and the MaxiCode UPS message, built and read back.

#include "barcode/paint/qr_content.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(QrContent, BusinessCardOfTheExample) {
    QrFields f;
    f.card.surname = "张";
    f.card.given_name = "三";
    f.card.telephone = "010-66668888";
    f.card.telephone_ext = "66";
    const std::string content = build_qr_content(QR_CARD_MOBILE, f);
    EXPECT_EQ(content, "<SOH><DLE>CARD:N:张,三;TIL:;DIV:;COR:;ADR:;ZIP:;TEL:010-66668888P66;M:;FAX:;EM:;URL:;;");
    QrFields back;
    EXPECT_EQ(parse_qr_content(QR_CARD_MOBILE, content, back), QR_CARD_MOBILE);
    EXPECT_EQ(back.card, f.card);
}

TEST(QrContent, EveryKindReadsBackAsTyped) {
    QrFields f;
    f.card = {"Li", "Lei", "13800000000", "021-1234", "9", "021-5678", "", "Manager", "Sales", "Korvell Ltd",
              "1 Road", "200000", "li@example.com", "https://example.com"};
    f.sms_to = "10086";
    f.sms_text = "hello";
    f.url = "https://korvell.example";
    f.bookmark_title = "Korvell";
    f.bookmark_url = "https://korvell.example/b";
    f.mail_to = "a@example.com";
    f.mail_subject = "Labels";
    f.mail_body = "Printed";
    for (int kind = QR_CARD_MOBILE; kind <= QR_MAIL; ++kind) {
        QrFields back;
        ASSERT_EQ(parse_qr_content(kind, build_qr_content(kind, f), back), kind) << kind;
        if (kind <= QR_CARD_VCARD) { EXPECT_EQ(back.card, f.card) << kind; }
    }
    QrFields back;
    parse_qr_content(QR_SMS_UNICOM, build_qr_content(QR_SMS_UNICOM, f), back);
    EXPECT_EQ(back.sms_to, "10086");
    EXPECT_EQ(back.sms_text, "hello");
    parse_qr_content(QR_MAIL, build_qr_content(QR_MAIL, f), back);
    EXPECT_EQ(back.mail_body, "Printed");
    parse_qr_content(QR_BOOKMARK, build_qr_content(QR_BOOKMARK, f), back);
    EXPECT_EQ(back.bookmark_url, "https://korvell.example/b");
    EXPECT_EQ(build_qr_content(QR_CARD_VCARD, f).substr(0, 13), "BEGIN:VCARD\r\n");
}

TEST(QrContent, ExtensionsAndMisshapenContents) {
    QrFields f;
    f.card.telephone = "123";
    f.card.telephone_ext = "   ";
    EXPECT_NE(build_qr_content(QR_CARD_MECARD, f).find("TEL:123;"), std::string::npos);

    QrFields back;
    f.card.telephone = "123P45";
    f.card.telephone_ext = "";
    parse_qr_content(QR_CARD_MECARD, build_qr_content(QR_CARD_MECARD, f), back);
    EXPECT_EQ(back.card.telephone, "123");
    EXPECT_EQ(back.card.telephone_ext, "45");
    QrFields back2;
    f.card.telephone_ext = "6";
    parse_qr_content(QR_CARD_MECARD, build_qr_content(QR_CARD_MECARD, f), back2);
    EXPECT_EQ(back2.card.telephone, "123");
    EXPECT_EQ(back2.card.telephone_ext, "");

    // A ";" in a field breaks the piece count: the content opens as plain text.
    QrFields g;
    g.card.company = "A;B";
    const std::string broken = build_qr_content(QR_CARD_MOBILE, g);
    QrFields back3;
    EXPECT_EQ(parse_qr_content(QR_CARD_MOBILE, broken, back3), QR_TEXT);
    EXPECT_EQ(back3.text, broken);
    // A surname holding ",": the part before it, the given name untouched.
    g = {};
    g.card.surname = "A,B";
    g.card.given_name = "C";
    QrFields back4;
    back4.card.given_name = "kept";
    parse_qr_content(QR_CARD_MOBILE, build_qr_content(QR_CARD_MOBILE, g), back4);
    EXPECT_EQ(back4.card.surname, "A");
    EXPECT_EQ(back4.card.given_name, "kept");
    QrFields back5;
    EXPECT_EQ(parse_qr_content(QR_URL, "www.example.com", back5), QR_TEXT);
}

TEST(MaxiCodeMessage, BuildSplitAndReadBack) {
    MaxiCodeFields f;
    f.city = "Zhengzhou";
    f.state = "HA";
    std::string error;
    const std::string data = build_maxicode_data(f, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(data.substr(0, 3), "2\r\n");
    EXPECT_EQ(data.substr(data.size() - 9), "\r\n\\RS\\EOT");
    const MaxiCodeTexts t = split_maxicode_text(data);
    EXPECT_EQ(t.mode, "2");
    EXPECT_EQ(t.postal_code, "450000");
    EXPECT_EQ(t.country, "156");
    EXPECT_EQ(t.service_class, "012");
    const MaxiCodeFields back =
        parse_maxicode_secondary(t.mode, t.postal_code, t.country, t.service_class, t.secondary_message);
    EXPECT_EQ(back.tracking, f.tracking);
    EXPECT_EQ(back.shipper, f.shipper);
    EXPECT_EQ(back.pickup_day, f.pickup_day);
    EXPECT_EQ(back.package_number, "100");
    EXPECT_EQ(back.package_count, "2");
    EXPECT_EQ(back.weight, "6.5");
    EXPECT_EQ(back.address_check, "Y");
    EXPECT_EQ(back.city, "Zhengzhou");
    EXPECT_EQ(back.state, "HA");
    EXPECT_EQ(back.street, "");   // the street box is not written into the message
}

TEST(MaxiCodeMessage, ChecksInOrder) {
    MaxiCodeFields f;
    f.mode = "3";
    f.postal_code = "1234567";
    std::string error;
    EXPECT_EQ(build_maxicode_data(f, error), "");
    EXPECT_EQ(error, "邮政编码长度不能大于 6 ！");
    f.postal_code = "123456";
    f.weight = "";
    f.country = "";
    build_maxicode_data(f, error);
    EXPECT_EQ(error, "国家码不能为空！");
    // An empty message keeps the form's defaults; a package without "/" keeps the count.
    MaxiCodeFields d = parse_maxicode_secondary("2", "1", "2", "3", "");
    EXPECT_EQ(d.tracking, "1Z985715269");
    d = parse_maxicode_secondary("2", "1", "2", "3", "a\\GSb\\GSc\\GSd\\GSe\\GSf\\GS3\\GS");
    EXPECT_EQ(d.package_number, "3");
    EXPECT_EQ(d.package_count, "2");
}

} // namespace
} // namespace kv
