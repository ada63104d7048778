// Writes one of the labels bench/history_sequence.sh opens in the designer to measure
// what its undo history costs:
//
//   kv_history_label OUT.kvd long-lines|long-texts|rectangles|empty-lines
//
// long-lines: one paragraph of 150 lines of 1 MiB; long-texts: 250 text objects of
// 1 MiB; rectangles: 10,000 rectangles; empty-lines: one paragraph of 2,000,000
// empty lines.

#include "document/label_document.h"
#include "document/label_format.h"
#include "document/label_limits.h"
#include "document/testing/sample_label.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace kv;

namespace {

// Letters in turn from a start of its own, so that no two texts are the same.
std::string long_text(int k)
{
    // Fills the text right up to the limit for one label text.
    std::string s(MAX_LABEL_TEXT_BYTES, ' ');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>('A' + (i + static_cast<size_t>(k)) % 26);
    // The body repeats every 26 values of k, so these two letters tell the texts apart: 0 gives
    // "aa", 26 gives "ab", 30 gives "eb". They stay distinct up to k = 675, well above the 250
    // used here.
    s[0] = static_cast<char>('a' + k % 26);
    s[1] = static_cast<char>('a' + k / 26 % 26);
    return s;
}

LabelObject paragraph()
{
    LabelObject o;
    o.name = "paragraph";
    o.shape.kind = OBJ_PARAGRAPH;
    o.shape.corners = {PointF{200, 200}, PointF{4800, 2800}};
    o.shape.paragraph.font.face = "Arial";
    o.shape.paragraph.back_colour = static_cast<int32_t>(COLOUR_NONE);
    // Drops whatever lines a new paragraph starts with, so the caller's count is exact.
    o.shape.paragraph.lines.clear();
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.kvd long-lines|long-texts|rectangles|empty-lines\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[2];
    LabelContent c;
    testing::set_a4_sheet_of_labels(c.page_setup, c.print_settings);
    if (kind == "long-lines" || kind == "empty-lines") {
        LabelObject o = paragraph();
        if (kind == "empty-lines")
            o.shape.paragraph.lines.resize(MAX_LABEL_LIST_TEXTS);
        else
            for (int k = 0; k < 150; ++k)
                o.shape.paragraph.lines.push_back(long_text(k));
        // Moved, because a copy would duplicate up to 150 MiB of text.
        c.objects.push_back(std::move(o));
    } else if (kind == "long-texts") {
        for (int k = 0; k < 250; ++k) {
            LabelObject t;
            t.name = "text" + std::to_string(k);
            t.shape.kind = OBJ_TEXT;
            // Ten columns of 25 texts: k = 249 lands in row 24, column 9, at (4250, 2740). The
            // pitch of 450 x 110 keeps the 400 x 100 boxes apart.
            const float y = static_cast<float>(100 + k % 25 * 110);
            const float x = static_cast<float>(200 + k / 25 * 450);
            t.shape.corners = {PointF{x, y}, PointF{x + 400, y + 100}};
            t.shape.text.text = long_text(k);
            t.shape.text.font.face = "Arial";
            t.shape.text.char_height = -100;
            t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
            c.objects.push_back(std::move(t));
        }
    } else if (kind == "rectangles") {
        // Replaces the whole content, including the page and print settings made above.
        c = testing::rectangles_label();
    } else {
        std::fprintf(stderr, "%s: unknown kind %s\n", argv[0], kind.c_str());
        return 2;
    }
    // A fixed time, so that the clock does not make two runs' files differ.
    const Bytes image = build_label_file(c, "", "2024-05-06 07:08:09");
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffer, so the check after it also catches a late write error; a file
    // that could not be opened has left the stream failed as well.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], image.size());
    return 0;
}
