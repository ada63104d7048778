/*
 * Runs one colour choice from request to result and puts a check in front of the canvas's palette
 * command. pick_colour copies the kept custom colours into a vector, lends it to choose_colour and
 * copies it back, so they last from one opening to the next. choose_colour asks the hook if one is
 * set and Qt's dialog otherwise; both leave their outcome in the same locals.
 */
#include "panels/colours.h"

#include "designer/designer_canvas.h"

#include "panels/panel_state.h"
#include "document/globals.h"
#include "platform/ui/canvas_control.h"

#include <QColorDialog>

namespace kv::panels {

namespace {

ColourDialogHook& hook()
{
    static ColourDialogHook h;
    return h;
}


} // namespace

void set_colour_dialog_hook(ColourDialogHook h) { hook() = std::move(h); }

std::array<std::int32_t, 16>& kept_custom_colours()
{
    static std::array<std::int32_t, 16> colours = [] {
        std::array<std::int32_t, 16> c;
        c.fill(0xFFFFFF);
        return c;
    }();
    return colours;
}

bool choose_colour(const ColourDialogRequest& r, std::uint32_t& colour)
{
    std::array<std::int32_t, 16> custom;
    // Slots that the caller's vector does not cover become 0: a vector of 3 entries gives 3
    // colours and 13 zeros. Without a vector all 16 are 0xFFFFFF.
    custom.fill(r.custom != nullptr ? 0 : 0xFFFFFF);
    if (r.custom != nullptr)
        for (std::size_t i = 0; i < r.custom->size() && i < 16; ++i)
            custom[i] = (*r.custom)[i];
    const std::uint32_t initial = r.colour.value_or(0);
    std::uint32_t result = initial;
    bool accepted = false;
    if (hook()) {
        accepted = hook()(result, custom);
    } else {
        // Owned by the window, not by a swatch button: the swatch's style sheet would
        // paint every button of the dialog in the swatch's colour.
        QColorDialog dialog(r.owner != nullptr ? r.owner->window() : nullptr);
        dialog.setObjectName("颜色对话框");
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, ui::colour_from_rgb(static_cast<std::uint32_t>(custom[i]) & 0xFFFFFF));
        dialog.setCurrentColor(ui::colour_from_rgb(initial & 0xFFFFFF));
        if (r.x && r.y)
            dialog.move(*r.x, *r.y);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            result = ui::rgb_from_colour(dialog.selectedColor());
        // Read back after a cancel as well, so custom colours defined before cancelling are kept.
        for (int i = 0; i < 16; ++i)
            custom[i] = static_cast<std::int32_t>(ui::rgb_from_colour(QColorDialog::customColor(i)));
    }
    // A hook may write its colour and still return false; the initial value then goes out, not the
    // hook's.
    colour = accepted ? result : initial;
    if (r.custom != nullptr)
        for (std::size_t i = 0; i < r.custom->size() && i < 16; ++i)
            (*r.custom)[i] = custom[i];
    return accepted;
}

bool pick_colour(std::uint32_t& colour, QWidget* owner)
{
    std::vector<std::int32_t> custom(kept_custom_colours().begin(), kept_custom_colours().end());
    ColourDialogRequest r;
    r.owner = owner;
    r.colour = colour;
    r.custom = &custom;
    const bool ok = choose_colour(r, colour);
    std::copy(custom.begin(), custom.end(), kept_custom_colours().begin());
    return ok;
}

bool apply_palette_colour(int32_t index, int32_t fill, bool fill_given, int32_t line, bool line_given)
{
    // The arrangement commands own the palette's colour table; this only adds the
    // panels' refusals in front of it.
    const LabelObject* o = g_objects.find(index);
    // The null test has to come first, as the other two read the object.
    if (o == nullptr || o->is_hidden || password_locked(*o))
        return false;
    designer::g_canvas.apply_palette_colour(index, fill, fill_given, line, line_given);
    return true;
}

} // namespace kv::panels
