/*
 * Passes the renderers' canvas, conversion and stop requests on to the printer component or, for a
 * bare canvas, picks the length conversion by mode.
 */
#include "print/printer/printer_surface.h"

#include "platform/printing/printer.h"

namespace kv {

gdi::Canvas& PrinterComponentSurface::canvas()
{
    return printer_.canvas();
}

bool PrinterComponentSurface::job_aborted() const
{
    // A printer that isn't printing counts as stopped too, so this is also true with no job
    // running.
    return printer_.cancelled() || !printer_.printing();
}

int PrinterComponentSurface::convert_units(int value, int mode) const
{
    return printer_.convert_units(value, mode);
}

int CanvasSurface::convert_units(int value, int mode) const
{
    switch (mode) {
    case 1: return canvas_.length_to_device_x(value);
    case 2: return canvas_.length_to_device_y(value);
    case 3: return canvas_.length_to_logical_x(value);
    case 4: return canvas_.length_to_logical_y(value);
    default: return value;
    }
}

} // namespace kv
