// The human-readable line: decoration, spreading and the EAN/UPC digit layout,
// checked on a target that records what is written.

#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/paint_hooks.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Every character 10 units wide and 20 high; writes are recorded.
class RecordingTarget : public DrawingTarget {
public:
    struct Write {
        int x, y;
        std::string text;
        std::int32_t colour;
        int size;
    };
    std::vector<Write> writes;
    std::vector<std::array<int, 4>> fills;
    std::int32_t colour = 0;
    int size = 9;

    void set_fill_colour(std::int32_t) override {}
    void fill_rect(int x1, int y1, int x2, int y2) override { fills.push_back({x1, y1, x2, y2}); }
    void set_text_colour(std::int32_t c) override { colour = c; }
    void set_font(const std::string&, int s, bool, bool) override { size = s; }
    int font_size() const override { return size; }
    void set_text_angle(int) override {}
    int text_width(const std::string& text) override { return 10 * int(text.size()); }
    int text_height(const std::string&) override { return size == 9 ? 20 : 14; }
    void write_text(int x, int y, const std::string& text) override { writes.push_back({x, y, text, colour, size}); }
    void set_pen_style(int) override {}
    void set_pen_width(int) override {}
    void set_pen_colour(std::int32_t) override {}
    void set_fill_style(int) override {}
    void draw_ellipse(int, int, int, int) override {}
    void draw_polygon(const std::vector<std::pair<int, int>>&) override {}

    std::string line() const {
        std::string s;
        for (const auto& w : writes) s += w.text;
        return s;
    }
};

TEST(SpreadText, SharesTheWidth) {
    RecordingTarget t;
    BarcodePainter p;
    p.target = &t;
    p.draw_spread_text("ABC", 100, 40, 0, 0, 0, 0);
    ASSERT_EQ(t.writes.size(), 3u);
    EXPECT_EQ(t.writes[0].x, 9);
    EXPECT_EQ(t.writes[1].x, 9 + 10 + 19);
    EXPECT_EQ(t.writes[2].x, 9 + 2 * (10 + 19));

    t.writes.clear();
    p.draw_spread_text("ABC", 30, 30, 0, 0, 0, 0);   // width = text width: one unit closer each
    EXPECT_EQ(t.writes[1].x, 9);
    t.writes.clear();
    p.draw_spread_text("A", 100, 10, 5, 7, 0, 0);
    ASSERT_EQ(t.writes.size(), 1u);
    EXPECT_EQ(t.writes[0].x, 5);
    // Escapement 900 reads upwards.
    t.writes.clear();
    p.draw_spread_text("AB", 50, 20, 0, 100, 900, 0);
    EXPECT_EQ(t.writes[0].x, 0);
    EXPECT_EQ(t.writes[1].y, t.writes[0].y - (10 + 14));
    // Two Chinese characters and two digits are four characters.
    t.writes.clear();
    p.draw_spread_text("中文12", 100, 40, 0, 0, 0, 0);
    EXPECT_EQ(t.writes.size(), 4u);
}

TEST(SpreadText, CharactersTakeTheirMulticolourColours) {
    RecordingTarget t;
    BarcodePainter p;
    p.target = &t;
    p.multicolor_object = 3;
    p.bar_colour = 0x111111;
    paint_hooks().char_colour = [](int object, int position, std::int32_t def) {
        return object == 3 && position == 2 ? 0x0000FF : def;
    };
    p.draw_spread_text("ABC", 30, 30, 0, 0, 0, 0);
    reset_paint_hooks();
    EXPECT_EQ(t.writes[0].colour, 0x111111);
    EXPECT_EQ(t.writes[1].colour, 0x0000FF);
    EXPECT_EQ(t.writes[2].colour, 0x111111);
}

std::string drawn_line(int type, const std::string& data, int show_start_stop = 0, int plain = 0,
                       int segmented = 0) {
    RecordingTarget t;
    BarcodePainter p;
    p.set_parameters(&t, {.type = type, .text = data, .back_colour = kNoColour, .show_text = 1, .face = "Arial",
                          .font_size = 9, .segmented = segmented, .segment_separator = "-", .segment_lengths = "2"});
    p.plain_ai_text = plain;
    p.set_module_widths(type, 2.0, 10.0f);
    p.bar_height = 500;
    p.text_height = 20;
    p.symbol_width = 1000;
    std::string text = data;
    p.draw_module_string(0, 0, 1000, 500, "505", text, show_start_stop, 0);
    EXPECT_EQ(t.line(), text);
    return text;
}

TEST(HumanReadable, DecorationPerType) {
    EXPECT_EQ(drawn_line(13, "ABC", 1), "*ABC*");
    // A supervision code shows its 20 digits, with or without its AI stored in front.
    EXPECT_EQ(drawn_line(35, "2112345678901234567890"), "12345678901234567890");
    EXPECT_EQ(drawn_line(35, "12345678901234567890"), "12345678901234567890");
    EXPECT_EQ(drawn_line(35, "12345"), "12345");
    EXPECT_EQ(drawn_line(34, "0109501101530003"), "(01)09501101530003");
    EXPECT_EQ(drawn_line(37, "00123456789012345675"), "(00)123456789012345675");
    EXPECT_EQ(drawn_line(34, "0109501101530003", 0, 1), "0109501101530003");
    EXPECT_EQ(drawn_line(16, "123456", 0, 0, 1), "12-3456");
}

TEST(HumanReadable, PlacementFollowsTheRotation) {
    struct Case {
        int rotation;
        int x, y;   // start of the first character
    };
    // Box (100, 200)-(1100, 700) for 0/180, (100, 200)-(600, 1200) for 90/270; symbol 1000 long,
    // bars 500, text 20 high and 40 wide, centred; the gap of -1 moves the start half a unit back.
    const Case cases[] = {{0, 579, 680}, {90, 120, 679}, {180, 620, 220}, {270, 580, 720}};
    for (const auto& c : cases) {
        RecordingTarget t;
        BarcodePainter p;
        p.set_parameters(&t, {.type = 16, .text = "ABCD", .rotation = c.rotation, .back_colour = kNoColour,
                              .show_text = 1, .face = "Arial", .font_size = 9});
        p.set_module_widths(16, 2.0, 10.0f);
        p.bar_height = 500;
        p.text_height = 20;
        p.symbol_width = 1000;
        std::string text = "ABCD";
        const bool flat = c.rotation == 0 || c.rotation == 180;
        p.draw_module_string(100, 200, flat ? 1100 : 600, flat ? 700 : 1200, "5", text, 0, 0);
        ASSERT_EQ(t.writes.size(), 4u);
        EXPECT_EQ(t.writes[0].x, c.x) << c.rotation;
        EXPECT_EQ(t.writes[0].y, c.y) << c.rotation;
    }
}

TEST(EanLayout, Ean13DigitsUnderTheirGroups) {
    RecordingTarget t;
    BarcodePainter p;
    p.set_parameters(&t, {.type = 24, .text = "5901234123457", .back_colour = kNoColour, .show_text = 1, .face = "Arial",
                          .font_size = 9});
    p.set_module_widths(24, 2.0, 10.0f / 2.54f);   // u = 10
    p.layout_ean_upc_text(0, 0, 0, "5901234123457", 1);
    ASSERT_EQ(t.writes.size(), 14u);
    EXPECT_EQ(t.writes[0].text, "5");
    EXPECT_EQ(t.writes[0].x, 0);
    // Six digits spread over 43 modules from 14u: gap trunc((430 - 60) / 6) - 1 = 60.
    EXPECT_EQ(t.writes[1].x, 140 + 30);
    EXPECT_EQ(t.writes[2].x, 140 + 30 + 70);
    EXPECT_EQ(t.writes[7].x, 600 + 30);
    EXPECT_EQ(t.writes[13].text, ">");
    EXPECT_EQ(t.writes[13].x, 1130 - 10);
}

TEST(EanLayout, UpcOuterDigitsAreSmallerWithoutMarks) {
    RecordingTarget t;
    BarcodePainter p;
    p.set_parameters(&t, {.type = 25, .text = "036000291452", .back_colour = kNoColour, .show_text = 1, .face = "Arial",
                          .font_size = 9});
    p.set_module_widths(25, 2.0, 10.0f / 2.54f);
    p.layout_ean_upc_text(0, 0, 0, "036000291452", 0);
    ASSERT_EQ(t.writes.size(), 12u);
    EXPECT_EQ(t.writes[0].size, 6);
    EXPECT_EQ(t.writes[0].y, 20 - 14);   // lowered to the others' bottom line
    EXPECT_EQ(t.writes[1].size, 9);
    EXPECT_EQ(t.writes[11].text, "2");
    EXPECT_EQ(t.writes[11].x, 1130 - 10);
    EXPECT_EQ(t.size, 9);   // normal size restored
}

TEST(EanLayout, UpcEAlwaysShowsALeadingZero) {
    RecordingTarget t;
    BarcodePainter p;
    p.set_parameters(&t, {.type = 26, .text = "4252614", .back_colour = kNoColour, .show_text = 1, .face = "Arial",
                          .font_size = 9});
    p.set_module_widths(26, 2.0, 10.0f / 2.54f);
    p.layout_ean_upc_text(0, 0, 0, "4252614", 1);
    ASSERT_FALSE(t.writes.empty());
    EXPECT_EQ(t.writes[0].text, "0");
    EXPECT_EQ(t.line(), "04252614");
}

} // namespace
} // namespace kv
