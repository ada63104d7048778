// Undo and redo bring a 2-D barcode's draw cache back with it: the first drawing
// after a restore encodes again only where the drawing before the image would have.
#include "render/barcodes.h"
#include "render/render_testing.h"
#include "render/renderers.h"

#include "document/label_document.h"

using namespace kv;
using namespace kv::render;

namespace {

class UndoDrawCache : public kv::render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_2d_engine.encode = [this](const Barcode2DProps&, const std::string& text, int32_t,
                                    std::vector<std::string>& rows) {
            ++encodes;
            rows.assign(4, std::to_string(text.size()) + ",-1,1");
            return true;
        };
        g_2d_engine.draw = [](gdi::Canvas&, const Barcode2DProps&, const std::vector<std::string>&, float,
                              const Box&, double) {};
    }
    void TearDown() override
    {
        g_2d_engine = {};
        history_hooks() = {};
        RenderTest::TearDown();
    }
    int encodes = 0;
};

TEST_F(UndoDrawCache, RestoredSymbolsEncodeOnlyWhereTheirOwnDrawingWould)
{
    for (int type : {50, 51, 52, 53, 54}) {
        SCOPED_TRACE(type);
        reset_document_globals();
        LabelObject o = kv::render::testing::make_object(OBJ_2D_BARCODE, 1000, 1000, 1100, 1100);
        Barcode2DProps& b = o.shape.barcode_2d;
        b.type = type;
        b.data = "123";
        b.module_size = 10;
        b.pdf417.row_height = 3;
        b.micro_pdf417.row_height = 2;
        g_objects.push_back(o);
        history_hooks().refresh_after_load = [] { draw_all_objects(); };
        // Every edit is drawn before its image is taken; a second drawing tells
        // whether that state encodes again. A whole pass draws the symbol again: a
        // repaint of the changed part alone would leave an unchanged one as it is.
        auto whole_pass = [] {
            invalidate_designer_buffer();
            draw_all_objects();
        };
        draw_all_objects();
        encodes = 0;
        whole_pass();
        const int first_state = encodes;
        g_document.reset_history();
        g_objects[1].shape.barcode_2d.data = "45678";
        draw_all_objects();
        encodes = 0;
        whole_pass();
        const int second_state = encodes;
        g_document.push_undo_snapshot();

        encodes = 0;
        g_document.undo();
        EXPECT_EQ(g_objects[1].shape.barcode_2d.data, "123");
        EXPECT_EQ(g_objects[1].shape.barcode_2d.rows, std::vector<std::string>(4, "3,-1,1"));
        EXPECT_EQ(encodes, first_state);
        encodes = 0;
        g_document.redo();
        EXPECT_EQ(g_objects[1].shape.barcode_2d.rows, std::vector<std::string>(4, "5,-1,1"));
        EXPECT_EQ(encodes, second_state);
        // PDF417, Data Matrix and MicroPDF417 are drawn from their rows alone.
        if (type == 50 || type == 52 || type == 54) {
            EXPECT_EQ(first_state + second_state, 0);
        }
    }
}

} // namespace
