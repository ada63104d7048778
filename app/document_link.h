#pragma once
// The main window's view of the open label and of the designer passes. These few functions
// are the only place where the window reaches the label records, the redraw pass and the
// undo history, so each can be pointed at its real owner in one line.

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kv {

// The label page as the page view draws it (millimetres; colours Windows RGB).
struct PageLook {
    float width = 0.0f;
    float height = 0.0f;
    int shape = 0; // 0 rectangle, 1 ellipse, 2 rounded rectangle, 3 diamond
    std::uint32_t colour = 0xFFFFFF;
    int pattern = 1; // HatchStyle code; 1 = none
    std::uint32_t pattern_colour = 0xFF000000;
    std::string picture; // background picture bytes; empty = none
    int corner = 0;      // corner size of the rounded outline, screen pixels
};

constexpr int PAGE_RECTANGLE = 0;
constexpr int PAGE_ELLIPSE = 1;
constexpr int PAGE_ROUNDED_RECT = 2;
constexpr int PAGE_DIAMOND = 3;
constexpr int HATCH_NONE = 1;
constexpr std::uint32_t COLOUR_NONE = 0xFF000000;

bool document_open();
void set_document_open(bool open);
bool document_modified();
void set_document_modified(bool modified);
std::string document_path();

// The open label's page and the paper size of its print settings.
PageLook& page_look();
float paper_width_mm();
float paper_height_mm();

// Passes of the designer; each can be replaced (tests, later subsystems).
struct DesignerPasses {
    std::function<void()> draw_all_objects;   // redraws the label into the back buffer and on screen
    std::function<void()> push_undo_snapshot; // records the state after a change
    std::function<bool(QWidget*)> save_label; // saves the open label; false when not saved
    std::function<void()> empty_designer;     // drops the open label's objects and selection
};
DesignerPasses& designer_passes();

// Runs the pass in designer_passes(), or the built-in one: the empty page on the canvases.
void draw_all_objects();
void push_undo_snapshot();
bool save_open_label(QWidget* parent);

// Opens a new label of the default size (used while the new-label window is not there).
void open_default_label();
// Forgets the open label: the window must have asked about saving first.
void forget_open_label();

} // namespace kv
