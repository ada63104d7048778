#pragma once
// The colour dialog of the property area and the palette's fill side.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kv::panels {

struct ColourDialogRequest {
    QWidget* owner = nullptr;
    std::optional<int> x, y;            // screen position; used only when both are given
    std::optional<std::uint32_t> colour; // initial colour
    std::vector<std::int32_t>* custom = nullptr;  // exchanged: its first min(size, 16) entries
    bool full_open = false;
    bool prevent_full_open = false;
    bool show_help = false;
    bool solid_colour = false;
};

// The colour dialog. `colour` receives the dialog's result in every case (on cancel the
// initial colour, or 0 without one); true when the user confirmed.
bool choose_colour(const ColourDialogRequest& request, std::uint32_t& colour);

// The property pages' pickers: the initial colour given, and the program's own 16 custom
// colours, kept from one opening to the next.
bool pick_colour(std::uint32_t& colour, QWidget* owner);
std::array<std::int32_t, 16>& kept_custom_colours();

// Replaces the dialog (tests): gets the initial colour and the 16 custom colours, returns
// whether it was confirmed, writing the colour and the custom colours it leaves.
using ColourDialogHook = std::function<bool(std::uint32_t& colour, std::array<std::int32_t, 16>& custom)>;
void set_colour_dialog_hook(ColourDialogHook hook);


// A palette colour for an object: the fill and/or the line colour in the field its kind
// uses; then the panel shows the object again, the label is redrawn and one undo step
// recorded. False (nothing changed) for a missing, hidden or password-locked object, or a
// transparent fill for a barcode, paragraph or text.
bool apply_palette_colour(int32_t index, int32_t fill, bool fill_given, int32_t line, bool line_given);

} // namespace kv::panels
