#pragma once
// Ties an installed folder into the desktop: the label and batch-data file types with
// their program and icons, the quick-print entry, a newer uninstaller shipped in the
// package, and the barcode font. Every file made is added to the uninstall record.

#include "installer/uninstall_record.h"

#include <string>

namespace kv::installer {

inline constexpr const char* kLabelMimeType = "application/x-korvell-label";
inline constexpr const char* kBatchMimeType = "application/x-korvell-batch";
inline constexpr const char* kProgramDesktopId = "korvell.desktop";
// Sorted after the program's entry: where a desktop falls back on the order of the
// entries that take a type, a label opens rather than prints.
inline constexpr const char* kQuickPrintDesktopId = "korvell.quickprint.desktop";

// Does nothing unless g_installed is set.
void register_installed_program(UninstallRecord& record);

// Registers one file type: the MIME type joins the package "korvell", the program's
// entry "korvell.desktop" opens it and becomes its default, and the icon (any picture Qt
// reads) goes to the hicolor theme. Nothing when a text is empty.
void register_file_type(const std::string& extension, const std::string& program, const std::string& icon,
                        const std::string& mime_type, const std::string& description, UninstallRecord& record);
void register_file_types(UninstallRecord& record);
void swap_in_new_uninstaller(UninstallRecord& record);
void install_barcode_font(UninstallRecord& record);

} // namespace kv::installer
