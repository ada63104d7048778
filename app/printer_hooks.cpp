/*
 * Connects the printing code to one printer control and one canvas through shared service slots.
 * Installing fills the slots with borrowed pointers and lambdas, and removing empties them again,
 * so removal has to come before the control or the canvas is destroyed.
 */
#include "app/printer_hooks.h"

#include "app/printer_control.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"
#include "print/print_driver.h"
#include "print/printer/printer_renderer.h"

#include <memory>

namespace kv {

namespace {
std::unique_ptr<PrinterComponentSurface> g_surface;
}

void install_printer_hooks(PrinterControl* printer, ui::CanvasControl* variant_text_canvas)
{
    // Starting from empty slots means that a null printer or canvas leaves its slot cleared
    // instead of keeping an earlier window's pointer.
    remove_printer_hooks();
    if (printer != nullptr) {
        g_surface = std::make_unique<PrinterComponentSurface>(printer->printer());
        g_printer_frames.printer = g_surface.get();
        g_print_driver.job = &printer->printer();
    }
    PrinterRenderServices& s = printer_render_services();
    s.show_error = [](const std::string& text) { ui::show_message(text, ui::MessageIcon::Error); };
    s.ask_cancel_job = [](const std::string& text) {
        return ui::show_message(text, ui::MessageIcon::Question, ui::MessageButtons::YesNo) == ui::ANSWER_YES;
    };
    if (variant_text_canvas != nullptr)
        s.variant_text_canvas = [variant_text_canvas] { return &variant_text_canvas->canvas(); };
}

void remove_printer_hooks()
{
    // The raw pointer to the surface is dropped before reset() deletes the surface it points to.
    g_printer_frames.printer = nullptr;
    g_print_driver.job = nullptr;
    g_surface.reset();
    PrinterRenderServices& s = printer_render_services();
    s.show_error = nullptr;
    s.ask_cancel_job = nullptr;
    s.variant_text_canvas = nullptr;
}

} // namespace kv
