#pragma once
// Shared set-up of the renderer tests: the open label reset, the screen at 96 dpi,
// and the designer's three canvases.

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/env.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kv::render::testing {

// Fonts need a GUI application; the offscreen platform serves.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "kv_render_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
        gdi::set_screen_dpi(96);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QGuiApplication* app_ = nullptr;
};
inline const auto* const g_gui_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

inline LabelObject make_object(int32_t kind, float x1, float y1, float x2, float y2)
{
    LabelObject o;
    o.name = "obj";
    o.shape.kind = kind;
    o.shape.corners = {PointF{x1, y1}, PointF{x2, y2}};
    return o;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        gdi::set_screen_dpi(96);
        g_page_setup.width = 60;
        g_page_setup.height = 40;
        g_page_setup.colour = 0xFFFFFF;
        g_page_setup.pattern = 1;
        g_view = DesignerView{};
        g_zoom = 1.0f;
        g_canvas_origin = {};
        for (gdi::ImageCanvas* c : {&main, &back, &work2}) {
            c->resize(300, 200);
            c->set_mm100_mapping(96, 96);
            c->set_background_colour(0x7F8F6E);
        }
        g_view.main_canvas = &main;
        g_view.back_buffer = &back;
        g_view.work_canvas2 = &work2;
        g_special_processing_stand_in = nullptr;
    }
    void TearDown() override
    {
        g_view = DesignerView{};
        g_zoom = 1.0f;
        g_canvas_origin = {};
        reset_document_globals();
    }

    static QRgb rgb_pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
    // Windows RGB as the QRgb the canvases store.
    static QRgb q(int32_t win) { return gdi::to_qcolor(static_cast<gdi::Rgb>(win)).rgb() & 0xFFFFFF; }
    // Pixels of the image that have this colour.
    static int count(const QImage& img, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == colour)
                    ++n;
        return n;
    }
    // Label units to designer pixels at 96 dpi and zoom 1.
    static int px(double mm100) { return gdi::label_to_pixels_x(static_cast<int>(mm100)); }

    gdi::ImageCanvas main;
    gdi::ImageCanvas back;
    gdi::ImageCanvas work2;
};

} // namespace kv::render::testing
