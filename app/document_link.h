#pragma once
// The main window's view of the open label and of the designer passes. The passes that
// other parts of the program provide (the full redraw, the undo history, saving) are reached
// through designer_passes(), so each is wired in one place.

#include "document/globals.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kv {

constexpr int PAGE_RECTANGLE = 0;
constexpr int PAGE_ELLIPSE = 1;
constexpr int PAGE_ROUNDED_RECT = 2;
constexpr int PAGE_DIAMOND = 3;

inline bool document_open() { return g_document_open; }
inline bool document_modified() { return g_modified; }
inline const std::string& document_path() { return g_label_path; }
inline PageSetup& page_look() { return g_page_setup; }
inline float paper_width_mm() { return g_print_settings.paper_width; }
inline float paper_height_mm() { return g_print_settings.paper_height; }

// Passes of the designer; each can be replaced (tests, later parts of the program).
struct DesignerPasses {
    std::function<void()> draw_all_objects;   // redraws the label into the back buffer and on screen
    std::function<void()> push_undo_snapshot; // records the state after a change
    std::function<bool(QWidget*)> save_label; // saves the open label; false when not saved
    std::function<void()> empty_designer;     // drops the open label's objects and selection
};
DesignerPasses& designer_passes();

// Runs the pass in designer_passes(), or the built-in one: the page alone on the canvases.
void draw_all_objects();
void push_undo_snapshot();
bool save_open_label(QWidget* parent);

// Opens a new label of the default size (while the new-label window is not there).
void open_default_label();
// Forgets the open label: the window must have asked about saving first.
void forget_open_label();

} // namespace kv
