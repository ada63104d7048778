#pragma once
// Links the print engine's printer renderers to the main window: the printer
// component "打印机1", the hidden canvas "变体字画板" and the message box.

namespace kv {

class PrinterControl;
namespace ui {
class CanvasControl;
}

void install_printer_hooks(PrinterControl* printer, ui::CanvasControl* variant_text_canvas);
void remove_printer_hooks();

} // namespace kv
