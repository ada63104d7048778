#pragma once
// LabelDocument: the only reader and writer of label files. It keeps the byte
// image last built or read and the state the undo history works on.

#include <cstdint>
#include <string>
#include <vector>

#include "document/label_format.h"
#include "document/records.h"

namespace kv {

class LabelDocument {
public:
    Bytes byte_image;  // the image last built or read
    int32_t read_cursor = 1;  // 1-based position of the next byte a reader takes
    OneBased<LabelObject> restored_objects;
    std::vector<Bytes> snapshots;
    int32_t snapshot_index = 0;
    int32_t undo_limit = 0;
    int32_t undo_suppressed = 0;

    // Writes the open label to path: the whole image is built first, written to a
    // temporary file beside the target, flushed, and renamed over the target; the
    // previous file is copied to path + ".bak" before the rename when backups are
    // on. False when the file could not be written; the old file is then intact.
    bool save_label_file(const std::string& path);

    // Reads a label file into the open label. The file is read and checked into
    // temporaries; the open label's records change only when the open succeeds.
    // Appends ".kvd" to path when it does not end in it. Returns 1 when the label
    // was read (also for a protected file in preview-only mode, with is_protected
    // set and nothing changed) and 0 when it was refused; the reason has been
    // shown through the error hook.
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

    // A deep copy (every record and image duplicated).
    LabelDocument copy() const { return *this; }
};

extern LabelDocument g_document;

// The open label as one value (globals plus the designer's view state) and back.
LabelContent capture_open_label();
void install_open_label(LabelContent content);

// The saved-time text of the present moment.
std::string current_saved_time();

// The most bytes a label file may have; larger files are refused.
inline constexpr size_t MAX_LABEL_FILE_SIZE = 256u * 1024u * 1024u;

// Asks for a label password (three tries) against the stored encoded password;
// false, after "文件打开失败！", when it is damaged, cancelled or never matched.
bool confirm_label_password(const std::string& stored_password, std::string* typed_password);

} // namespace kv
