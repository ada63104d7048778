#include "app/printer_control.h"

namespace kv {

PrinterControl::PrinterControl(QObject* parent) : QObject(parent)
{
    setObjectName(QString::fromUtf8("打印机1"));
    // Designing starts in hundredths of a millimetre; the pixel driver switches to dots.
    printer_.set_drawing_unit(printing::DrawingUnit::mm100);
}

} // namespace kv
