#pragma once
// LabelDocument: the only reader and writer of label files. It keeps no copy of a
// file it opened or saved, and the state the undo history works on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/label_format.h"
#include "document/paths.h"
#include "document/records.h"

namespace kv {

// What the undo history needs of the window; every member may be empty.
struct HistoryHooks {
    // The enabled (true) or greyed pictures of the Undo and Redo buttons.
    std::function<void(bool enabled)> show_undo_icon;
    std::function<void(bool enabled)> show_redo_icon;
    // false: the layer list stops redrawing while the objects are replaced; true: it is
    // enabled and redrawn again.
    std::function<void(bool redraw)> layer_list_redraw;
    // After undo or redo replaced the label: page view, panels, data-source lists,
    // redraw, layer list, title, position boxes. Pushes made meanwhile are dropped.
    std::function<void()> refresh_after_load;
};
HistoryHooks& history_hooks();

// Images the history keeps while no limit has been set (the default depth of 10 plus one).
inline constexpr int32_t DEFAULT_UNDO_LIMIT = 11;

// One object as a history step holds it: its undo-image entry, its long texts apart
// in the order the entry names them. Steps in which the object did not change share
// one, and every object and step that holds the same long text shares that text.
struct HistoryObject {
    Bytes entry;
    std::vector<std::shared_ptr<const std::string>> long_texts;
};

// One image of the history: the label's records, and its objects.
struct HistoryStep {
    Bytes records;
    std::vector<std::shared_ptr<const HistoryObject>> objects;
    // The same label, whether or not the parts are shared.
    bool operator==(const HistoryStep& other) const;
};

class LabelDocument {
public:
    Bytes byte_image;  // an image for the typed readers; an open, a save and an undo push leave it empty
    int32_t read_cursor = 1;  // 1-based position of the next byte a reader takes
    // The objects read from an image, in the label's own storage, until undo or redo
    // moves them into the label; empty otherwise.
    OneBased<LabelObject> restored_objects;
    std::vector<HistoryStep> snapshots;  // the undo images, oldest first
    int32_t snapshot_index = 0;    // 1-based image that shows the current state; 0 = none
    int32_t undo_limit = 0;        // images kept; 0 = not set yet (DEFAULT_UNDO_LIMIT)
    int32_t undo_suppressed = 0;   // set while the label is refreshed after a load
    // The image that shows the label as it was last opened, created or saved; 0 when
    // none of the images does. The label is modified whenever another image is current.
    int32_t saved_snapshot = 0;

    // ---- undo history
    // Appends the image of the open label; 0 (nothing changed) while pushes are suppressed.
    int32_t push_undo_snapshot();
    // Reads image n into the label's records and its objects into restored_objects, in
    // the storage of the label's objects, which are let go first (g_objects is then
    // empty); an n outside the images does nothing.
    void restore_snapshot(int32_t n);
    void undo();
    void redo();
    // The label's objects replaced by a refresh: pushes are suppressed meanwhile.
    void refresh_after_load();
    // Images to keep (at least 1). A lower limit trims the list at once: oldest images
    // first, never the current one, then the redo images.
    void set_undo_limit(int32_t limit);
    // The current state becomes the only image and the saved one; g_modified cleared.
    void reset_history();
    // The same, but g_modified keeps its value (and the image counts as saved only
    // when the label was not modified).
    void reset_history_keep_modified();
    // Lets the history's record of a long text go once no step holds it.
    void forget_dropped_texts();
    // The images replaced by one of the current state (0 while pushes are suppressed).
    int32_t push_only_image();
    // Appends the image of the open label, sharing with before what did not change.
    int32_t push_image(std::vector<std::shared_ptr<const HistoryObject>> before);
    std::vector<std::shared_ptr<const HistoryObject>> current_image_objects() const;

    // Writes the open label to path: the whole image is built first, written to a
    // temporary file beside the target, flushed, and renamed over the target; the
    // previous file is copied to path + ".bak" before the rename when backups are
    // on. False when the file could not be written; the old file is then intact.
    bool save_label_file(const std::string& path);
    // The errno of the step that made the last save fail; 0 after a save that worked
    // or one that failed before writing (a password that could not be stored).
    int last_save_error = 0;

    // Reads a label file into the open label. The file is read and checked into
    // temporaries; the open label's records change only when the open succeeds.
    // Appends ".kvd" to path when it does not end in it. Returns 1 when the label
    // was read (also for a protected file in preview-only mode, with is_protected
    // set and nothing changed) and 0 when it was refused; the reason has been
    // shown through the error hook, naming the file when it could not be read or is
    // no label file.
    int32_t open_label_file(std::string& path, int32_t& is_protected, int32_t preview_only);

    // Typed readers over byte_image at read_cursor; past the end they give zero
    // values and empty texts, and advance by the nominal width.
    float read_float();
    bool read_bool();
    int32_t read_int();
    std::uint8_t read_byte();
    std::string read_text();
    Bytes read_bytes();

    // Opens the label tip when the open label asks for it (file commands).
    void show_label_tip();

    // A deep copy (every record duplicated; the images' shared parts are never changed).
    LabelDocument copy() const { return *this; }

    // The long texts the history holds, by content, each once while a step holds it.
    std::unordered_multimap<size_t, std::weak_ptr<const std::string>> history_texts;
};

extern LabelDocument g_document;

// Records one undo step of the open label: every layer that changes the label calls
// this, never g_document's push through a registry of its own.
void push_undo_snapshot();
// Runs instead of the push while set, so that a test can count the undo steps a
// command records; empty (the program): g_document.push_undo_snapshot().
std::function<void()>& undo_push_stand_in();

// The open label as one value (globals plus the designer's view state) and back.
LabelContent capture_open_label();
void install_open_label(LabelContent content);

// The saved-time text of the present moment.
std::string current_saved_time();

// "文件保存失败！" (or `first_line`), the file at path on a second line, and the reason of
// error (an errno of a failed save) on a third when it is one a user can act on, in the
// UI language.
std::string save_failure_message(int error, const std::string& path, const char* first_line = "文件保存失败！");

// The most bytes a label file may have; larger files are refused.
inline constexpr size_t MAX_LABEL_FILE_SIZE = 256u * 1024u * 1024u;

// Reads the label file at path (at most MAX_LABEL_FILE_SIZE bytes) in pieces: a
// file refused for what it claims to hold is never held whole. error is none when
// the file could be read (read then tells what it holds), else why not.
LabelFileRead read_label_file_at(const std::string& path, const ReadOptions& options, FileReadError& error);

// The line that names the file at path and why it could not be read, in the UI
// language (the second line of a failed open's message).
std::string file_read_failure(FileReadError error, const std::string& path);

// The same line for a file that was read but gives no label: not one of ours, or
// damaged (cut before its trailer, or a body that does not read whole). "" when read
// holds a whole label; a newer version that was not read is the caller's to say.
std::string label_file_refusal(const LabelFileRead& read, const std::string& path);

// Asks for a label password (three tries) against the stored encoded password:
// a hash, or the plain password of labels saved before hashing. False, after
// "文件打开失败！", when it is damaged, cancelled or never matched.
bool confirm_label_password(const std::string& stored_password, std::string* typed_password);

} // namespace kv
