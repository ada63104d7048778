#pragma once
// The page's mark as the printer frames leave it when object 1, the page numbers'
// mark object, is drawn first in the page header's frame and then on the label.

#include "document/globals.h"
#include "platform/gdi/testing/recording_canvas.h"
#include "print/engine/print_engine.h"
#include "print/printer/printer_renderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kv::printing::testing {

struct MarkFrames {
    std::vector<std::string> header_ops;  // the calls the header frame made, by kind
    std::string after_header;             // "unchanged": the header left the mark
    std::string after_label;
};

inline MarkFrames mark_after_header_and_label(PrinterFrames& frames, PrinterSurface& surface, PrintEngine& engine,
                                              gdi::testing::RecordingCanvas& page)
{
    MarkFrames m;
    g_print_settings.page_numbers.mark_object = 1;
    g_print_settings.page_header_on = 1;
    g_print_settings.page_header.header_kind = 2;
    printer_render_services().header_objects_start = [] { return 1; };
    engine.first_mark_text = "unchanged";
    page.calls.clear();
    EXPECT_EQ(frames.draw_header_objects_on_printer(surface, 500, 700), 1);
    for (const gdi::testing::DrawCall& call : page.calls)
        m.header_ops.push_back(call.op);
    m.after_header = engine.first_mark_text;

    printer_render_services().header_objects_start = [] { return 0; };
    g_print_settings.page_header_on = 0;
    EXPECT_EQ(frames.draw_label_on_printer(1), 1);
    m.after_label = engine.first_mark_text;
    return m;
}

} // namespace kv::printing::testing
