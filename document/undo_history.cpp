// The undo history of LabelDocument: whole-label images in memory, undo, redo, the
// depth limit and the saved image that g_modified follows.

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "platform/text/slots.h"

#include <algorithm>

namespace kv {

HistoryHooks& history_hooks()
{
    static HistoryHooks hooks;
    return hooks;
}

namespace {

void show_undo_icon(bool enabled)
{
    call_slot(history_hooks().show_undo_icon, "history_hooks.show_undo_icon", enabled);
}

void show_redo_icon(bool enabled)
{
    call_slot(history_hooks().show_redo_icon, "history_hooks.show_redo_icon", enabled);
}

void layer_list_redraw(bool redraw)
{
    call_slot(history_hooks().layer_list_redraw, "history_hooks.layer_list_redraw", redraw);
}

// The label's records without its objects, which go in and out by move: a push
// must not copy every object first.
LabelContent records_around_objects()
{
    LabelContent c;
    c.header = g_label_header;
    c.view = document_hooks().current_view();
    c.label_path = g_label_path;
    c.page_setup = g_page_setup;
    c.print_settings = g_print_settings;
    c.guide_lines = g_guide_lines;
    return c;
}

} // namespace

std::function<void()>& undo_push_stand_in()
{
    static std::function<void()> stand_in;
    return stand_in;
}

void push_undo_snapshot()
{
    if (undo_push_stand_in())
        undo_push_stand_in()();
    else
        g_document.push_undo_snapshot();
}

int32_t LabelDocument::push_undo_snapshot()
{
    if (undo_suppressed != 0)
        return 0;
    const auto limit = static_cast<size_t>(undo_limit >= 1 ? undo_limit : DEFAULT_UNDO_LIMIT);
    // The oldest image makes room; the position keeps naming the same image.
    while (!snapshots.empty() && snapshots.size() >= limit) {
        snapshots.erase(snapshots.begin());
        snapshot_index = std::max(snapshot_index - 1, 0);
        saved_snapshot = std::max(saved_snapshot - 1, 0);
    }
    // The redo images after the current one.
    snapshot_index = std::clamp<int32_t>(snapshot_index, 0, static_cast<int32_t>(snapshots.size()));
    snapshots.resize(static_cast<size_t>(snapshot_index));
    if (saved_snapshot > snapshot_index)
        saved_snapshot = 0;

    g_modified = true;
    if (!snapshots.empty()) {
        show_undo_icon(true);
        show_redo_icon(false);
    }

    LabelContent c = records_around_objects();
    c.objects = std::move(g_objects);
    // The image is held once, in the history.
    Bytes image = build_snapshot_image(c, g_picture_cache);
    g_objects = std::move(c.objects);
    byte_image = Bytes{};
    snapshots.push_back(std::move(image));
    snapshot_index = static_cast<int32_t>(snapshots.size());
    return 1;
}

void LabelDocument::restore_snapshot(int32_t n)
{
    if (n < 1 || n > static_cast<int32_t>(snapshots.size()))
        return;
    // Read where the history holds it: no copy of the image is made.
    const Bytes& image = snapshots[static_cast<size_t>(n - 1)];
    byte_image = Bytes{};
    read_cursor = 1;
    // What the image does not carry keeps its value: the zoom and the print settings'
    // records that their flags leave out.
    LabelContent c = records_around_objects();
    // The array is read into its own storage again: a large label then needs no new
    // block of memory on every undo.
    c.objects = std::move(restored_objects);
    read_snapshot_image(image, g_picture_cache, c);
    g_label_header = std::move(c.header);
    document_hooks().apply_view(c.view);
    g_label_path = std::move(c.label_path);
    g_page_setup = std::move(c.page_setup);
    g_print_settings = std::move(c.print_settings);
    g_guide_lines = std::move(c.guide_lines);
    restored_objects = std::move(c.objects);
}

void LabelDocument::refresh_after_load()
{
    const int32_t kept = undo_suppressed;
    undo_suppressed = 1;
    call_slot(history_hooks().refresh_after_load, "history_hooks.refresh_after_load");
    undo_suppressed = kept;
}

void LabelDocument::undo()
{
    if (snapshot_index <= 0)
        return;
    if (snapshot_index == 1) {
        layer_list_redraw(true);
        return;
    }
    --snapshot_index;
    layer_list_redraw(false);
    restore_snapshot(snapshot_index);
    g_objects = restored_objects;
    g_document_open = true;
    show_undo_icon(true);
    show_redo_icon(true);
    refresh_after_load();
    layer_list_redraw(true);
    g_modified = snapshot_index != saved_snapshot;
    if (snapshot_index == 1) {
        show_undo_icon(false);
        show_redo_icon(true);
    }
}

void LabelDocument::redo()
{
    if (snapshot_index <= 0)
        return;
    const int32_t count = static_cast<int32_t>(snapshots.size());
    const int32_t limit = undo_limit >= 1 ? undo_limit : DEFAULT_UNDO_LIMIT;
    if (snapshot_index >= limit) {
        layer_list_redraw(true);
        show_undo_icon(true);
        show_redo_icon(false);
        return;
    }
    if (snapshot_index >= count)
        return;
    ++snapshot_index;
    layer_list_redraw(false);
    restore_snapshot(snapshot_index);
    g_objects = restored_objects;
    g_document_open = true;
    g_modified = snapshot_index != saved_snapshot;
    show_undo_icon(true);
    show_redo_icon(snapshot_index != count);
    refresh_after_load();
    layer_list_redraw(true);
}

void LabelDocument::set_undo_limit(int32_t limit)
{
    undo_limit = std::max<int32_t>(limit, 1);
    const auto keep = static_cast<size_t>(undo_limit);
    if (snapshots.size() <= keep)
        return;
    while (snapshots.size() > keep && snapshot_index > 1) {
        snapshots.erase(snapshots.begin());
        --snapshot_index;
        saved_snapshot = std::max(saved_snapshot - 1, 0);
    }
    if (snapshots.size() > keep)
        snapshots.resize(keep);
    if (saved_snapshot > static_cast<int32_t>(snapshots.size()))
        saved_snapshot = 0;
    show_undo_icon(snapshot_index > 1);
    show_redo_icon(snapshot_index < static_cast<int32_t>(snapshots.size()));
}

void LabelDocument::reset_history()
{
    snapshots.clear();
    snapshot_index = 0;
    saved_snapshot = push_undo_snapshot() != 0 ? 1 : 0;
    g_modified = false;
}

void LabelDocument::reset_history_keep_modified()
{
    const bool modified = g_modified;
    snapshots.clear();
    snapshot_index = 0;
    saved_snapshot = push_undo_snapshot() != 0 && !modified ? 1 : 0;
    g_modified = modified;
}

} // namespace kv
