#pragma once
// The main window's printer component "打印机1": one printer that every print job of the
// program goes to, found by name like the window's other controls.

#include "platform/printing/printer.h"

#include <QObject>

namespace kv {

class PrinterControl : public QObject {
    Q_OBJECT
public:
    explicit PrinterControl(QObject* parent = nullptr);
    printing::Printer& printer() { return printer_; }

private:
    printing::Printer printer_;
};

} // namespace kv
