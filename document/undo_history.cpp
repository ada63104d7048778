// The undo history of LabelDocument: label images in memory, undo, redo, the depth
// limit and the saved image that g_modified follows. A step holds the label's records
// and its objects; an object that did not change since the step before is shared with
// it, and a long text is held once for every object and step that holds it.

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "platform/text/slots.h"

#include <algorithm>
#include <string_view>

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

// The long texts of one object's entry as it is written: the text its object held in
// the step before when it is the same, else one the history holds, else a new one.
class LongTexts {
public:
    explicit LongTexts(std::unordered_multimap<size_t, std::weak_ptr<const std::string>>& held) : held_(held) {}

    void begin(const HistoryObject* before)
    {
        before_ = before;
        texts_.clear();
    }
    void put(const std::string& text)
    {
        const size_t k = texts_.size();
        if (before_ != nullptr && k < before_->long_texts.size() && *before_->long_texts[k] == text)
            texts_.push_back(before_->long_texts[k]);
        else
            texts_.push_back(held(text));
    }
    // The texts are those of before, the same objects.
    bool same_as_before() const { return before_ != nullptr && texts_ == before_->long_texts; }
    std::vector<std::shared_ptr<const std::string>> take() { return std::move(texts_); }

private:
    std::shared_ptr<const std::string> held(const std::string& text)
    {
        const size_t digest = std::hash<std::string_view>{}(text);
        auto [at, end] = held_.equal_range(digest);
        for (; at != end; ++at)
            if (std::shared_ptr<const std::string> kept = at->second.lock(); kept && *kept == text)
                return kept;
        auto made = std::make_shared<const std::string>(text);
        held_.emplace(digest, made);
        return made;
    }

    std::unordered_multimap<size_t, std::weak_ptr<const std::string>>& held_;
    const HistoryObject* before_ = nullptr;
    std::vector<std::shared_ptr<const std::string>> texts_;
};

bool same_object(const HistoryObject& a, const HistoryObject& b)
{
    if (&a == &b)
        return true;
    if (a.entry != b.entry || a.long_texts.size() != b.long_texts.size())
        return false;
    for (size_t i = 0; i < a.long_texts.size(); ++i)
        if (a.long_texts[i] != b.long_texts[i] && *a.long_texts[i] != *b.long_texts[i])
            return false;
    return true;
}

} // namespace

bool HistoryStep::operator==(const HistoryStep& other) const
{
    if (records != other.records || objects.size() != other.objects.size())
        return false;
    for (size_t i = 0; i < objects.size(); ++i)
        if (!same_object(*objects[i], *other.objects[i]))
            return false;
    return true;
}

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

std::vector<std::shared_ptr<const HistoryObject>> LabelDocument::current_image_objects() const
{
    if (snapshot_index >= 1 && snapshot_index <= static_cast<int32_t>(snapshots.size()))
        return snapshots[static_cast<size_t>(snapshot_index - 1)].objects;
    return {};
}

int32_t LabelDocument::push_undo_snapshot()
{
    return push_image(current_image_objects());
}

// before: the objects of the current image, which the new one shares where they did
// not change, even when the current image itself makes room.
int32_t LabelDocument::push_image(std::vector<std::shared_ptr<const HistoryObject>> before)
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
    HistoryStep step;
    step.records = build_snapshot_records(c, g_picture_cache);
    step.objects.reserve(static_cast<size_t>(c.objects.size()));
    LongTexts texts(history_texts);
    const PutLongText put = [&texts](const std::string& text) { texts.put(text); };
    ByteWriter entry;  // one buffer for every entry; only a changed one is kept
    for (int32_t i = 1; i <= c.objects.size(); ++i) {
        const auto k = static_cast<size_t>(i - 1);
        const HistoryObject* was = k < before.size() ? before[k].get() : nullptr;
        texts.begin(was);
        entry.clear();
        // An entry like the one before fits without the buffer doubling.
        if (was != nullptr)
            entry.reserve(was->entry.size());
        write_snapshot_object(entry, c.objects[i], g_picture_cache, put);
        if (was != nullptr && was->entry == entry.bytes() && texts.same_as_before())
            step.objects.push_back(before[k]);
        else
            step.objects.push_back(std::make_shared<const HistoryObject>(HistoryObject{entry.bytes(), texts.take()}));
    }
    g_objects = std::move(c.objects);
    byte_image = Bytes{};
    snapshots.push_back(std::move(step));
    snapshot_index = static_cast<int32_t>(snapshots.size());
    before.clear();
    forget_dropped_texts();
    return 1;
}

void LabelDocument::restore_snapshot(int32_t n)
{
    if (n < 1 || n > static_cast<int32_t>(snapshots.size()))
        return;
    // Read where the history holds it: no copy of the image is made.
    const HistoryStep& step = snapshots[static_cast<size_t>(n - 1)];
    byte_image = Bytes{};
    read_cursor = 1;
    // What the image does not carry keeps its value: the zoom and the print settings'
    // records that their flags leave out.
    LabelContent c = records_around_objects();
    // The objects are read into their own storage again, the old ones let go first: a
    // large label then needs no second array nor a second copy of its texts.
    c.objects = std::move(g_objects);
    read_snapshot_records(step.records, g_picture_cache, c);
    const std::string no_text;
    for (int32_t i = 1; i <= c.objects.size() && static_cast<size_t>(i) <= step.objects.size(); ++i) {
        const HistoryObject& object = *step.objects[static_cast<size_t>(i - 1)];
        size_t next = 0;
        const TakeLongText take = [&]() -> const std::string& {
            return next < object.long_texts.size() ? *object.long_texts[next++] : no_text;
        };
        read_snapshot_object(object.entry, g_picture_cache, take, c.objects[i]);
    }
    restored_objects = std::move(c.objects);
    g_label_header = std::move(c.header);
    document_hooks().apply_view(c.view);
    g_label_path = std::move(c.label_path);
    g_page_setup = std::move(c.page_setup);
    g_print_settings = std::move(c.print_settings);
    g_guide_lines = std::move(c.guide_lines);
}

void LabelDocument::forget_dropped_texts()
{
    std::erase_if(history_texts, [](const auto& held) { return held.second.expired(); });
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
    g_objects = std::move(restored_objects);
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
    g_objects = std::move(restored_objects);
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
    forget_dropped_texts();
    show_undo_icon(snapshot_index > 1);
    show_redo_icon(snapshot_index < static_cast<int32_t>(snapshots.size()));
}

int32_t LabelDocument::push_only_image()
{
    // The old images stay until the new one is made, so that it shares their objects
    // and texts instead of copying them again.
    auto before = current_image_objects();
    const std::vector<HistoryStep> old = std::move(snapshots);
    snapshots.clear();
    snapshot_index = 0;
    return push_image(std::move(before));
}

void LabelDocument::reset_history()
{
    saved_snapshot = push_only_image() != 0 ? 1 : 0;
    forget_dropped_texts();
    g_modified = false;
}

void LabelDocument::reset_history_keep_modified()
{
    const bool modified = g_modified;
    saved_snapshot = push_only_image() != 0 && !modified ? 1 : 0;
    forget_dropped_texts();
    g_modified = modified;
}

} // namespace kv
