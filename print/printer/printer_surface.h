#pragma once
// What the printer renderers draw on: the printer component's page canvas in
// printer units, its unit conversion and whether the running job was stopped.

#include "platform/gdi/canvas.h"

namespace kv {

namespace printing {
class Printer;
}

class PrinterSurface {
public:
    virtual ~PrinterSurface() = default;
    // The page canvas, in printer units, (0, 0) at the paper's top-left corner.
    virtual gdi::Canvas& canvas() = 0;
    // The job was stopped on the platform side: nothing more is drawn.
    virtual bool job_aborted() const = 0;
    // Modes 1, 2 printer units to device pixels along x, y; 3, 4 back.
    virtual int convert_units(int value, int mode) const = 0;
};

// The printer component "打印机1" with a job running.
class PrinterComponentSurface : public PrinterSurface {
public:
    explicit PrinterComponentSurface(printing::Printer& printer) : printer_(printer) {}
    gdi::Canvas& canvas() override;
    bool job_aborted() const override;
    int convert_units(int value, int mode) const override;

private:
    printing::Printer& printer_;
};

// Any canvas mapped in printer units (tests, off-screen pages); never aborted
// unless told so.
class CanvasSurface : public PrinterSurface {
public:
    explicit CanvasSurface(gdi::Canvas& canvas) : canvas_(canvas) {}
    gdi::Canvas& canvas() override { return canvas_; }
    bool job_aborted() const override { return aborted; }
    int convert_units(int value, int mode) const override;
    bool aborted = false;

private:
    gdi::Canvas& canvas_;
};

} // namespace kv
