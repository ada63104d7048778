#pragma once
// The print entry's links to the drivers (print and preview) and the run's serial
// counters, as the program makes them (tests of the print entry link them the same way).

#include "print/engine/print_engine.h"
#include "print/print_driver.h"
#include "print/print_entry.h"
#include "print/print_preview_window.h"
#include "print/print_windows.h"
#include "vardata/core/serial_counter.h"

namespace kv {

inline void install_print_driver_links()
{
    PrintEntryServices& p = print_entry_services();
    p.print_pages = [](const std::vector<int32_t>& pages, int32_t use_list) { print_page_list(pages, use_list); };
    p.open_preview_window = []() { open_print_preview_window(); };
    p.prepare_print_run = []() { prepare_serial_run(); };
    print_window_links().preview_window_open = []() { return print_preview_window() != nullptr; };
    print_engine_services().rewind_serial_object = [](int32_t index) { vardata::rewind_serial_object(index); };
}

} // namespace kv
