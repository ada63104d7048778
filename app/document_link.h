#pragma once
// The main window's view of the open label and of the designer passes. The passes that
// other parts of the program provide (the full redraw, the undo depth, saving) are reached
// through designer_passes(), so each is wired in one place.

#include "document/globals.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kv {

inline bool document_open() { return g_document_open; }
inline const std::string& document_path() { return g_label_path; }
inline PageSetup& page_look() { return g_page_setup; }
inline float paper_width_mm() { return g_print_settings.paper_width; }
inline float paper_height_mm() { return g_print_settings.paper_height; }

// Passes of the designer; a test can replace each.
struct DesignerPasses {
    std::function<void()> draw_all_objects;   // redraws the label into the back buffer and on screen
    std::function<void()> empty_designer;     // drops the open label's objects and selection
    std::function<void(int)> set_undo_limit;  // how many images the undo history keeps
};
DesignerPasses& designer_passes();

// Runs the pass in designer_passes(), or the label renderer's designer pass over the main
// window's canvases and view.
void draw_all_objects();
// Gives the label renderer the main window's canvases and the current view.
void connect_designer_view();
// The undo history's depth: the images it keeps (the stored depth plus one). Kept within
// 2..101, since every image is a whole copy of the label.
void set_undo_limit(int limit);

// The current object (1-based index into g_objects), 0 for none.
int current_object_index();

// Opens a new label of a fixed default size, without the settings file (tests).
void open_default_label();
// Forgets the open label: the window must have asked about saving first.
void forget_open_label();

} // namespace kv
