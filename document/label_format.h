#pragma once
// The label file format: a writer and a reader for the whole label, for its
// object entries and for its print settings, shared by label files, undo images
// and the page-header loader. Both run the same transfer routine of each record,
// so they cannot disagree on a field's order or width. No window, no settings
// file, no event processing.
//
// Layout of a label file: the 7 bytes "Korvell", the float32 format version, the
// body (header texts, view state, page setup, objects, print settings, guide
// lines) and the int32 trailer 1586898. The writer always writes version 8.0;
// the reader takes every version up to 8.0 and gives older files the defaults of
// the fields they lack. Version thresholds compare as float32.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/byte_stream.h"
#include "document/records.h"

namespace kv {

// Everything one label image holds.
struct LabelContent {
    LabelHeader header;
    ViewState view;
    std::string label_path;  // the path stored in the image
    PageSetup page_setup;
    OneBased<LabelObject> objects;
    PrintSettings print_settings;
    OneBased<GuideLine> guide_lines;
    bool operator==(const LabelContent&) const = default;
};

struct ReadOptions {
    // Template previews keep an alias equal to the object's name; opening for
    // editing drops it.
    bool keep_alias_equal_to_name = false;
    // A file of a newer format version is read as one of ours, every version gate
    // open, instead of being refused (the page-header file).
    bool read_newer_versions = false;
    // The details of a text before 3.01, which stores none; unset: the installed font's
    // (document_hooks().find_installed_font).
    std::function<std::optional<FontDetail>(const std::string& face)> find_installed_font;
};

// True when a field that arrived in format version threshold is in a file of
// version; both are compared as float32.
inline bool version_at_least(float version, float threshold) { return version >= threshold; }

// A bound of label_limits.h that a well-formed file passes: no label the designer
// makes holds that much, so the file is refused for it, not as damaged.
enum class LabelBound {
    none,
    objects,      // MAX_LABEL_OBJECTS
    guide_lines,  // MAX_LABEL_GUIDE_LINES
    list_texts,   // MAX_LABEL_LIST_TEXTS
    text_bytes,   // MAX_LABEL_TEXT_BYTES
};

// ---- pieces, for the undo history, the clipboard and the page-header loader

void write_object_entry(ByteWriter& out, const LabelObject& object);
LabelObject read_object_entry(ByteReader& in, float version, const ReadOptions& options = {});

void write_print_settings(ByteWriter& out, const PrintSettings& settings);
PrintSettings read_print_settings(ByteReader& in, float version);

// The body: everything between the format version and the trailer.
// stored_password is written in the password field as given (the caller chooses
// the encoded file form or the plain in-memory form); saved_time fills the
// saved-time field.
void write_label_body(ByteWriter& out, const LabelContent& content, std::string_view stored_password,
                      std::string_view saved_time);
// Reads a body into content; the stored password text is returned apart, the
// header's password is left empty. False when the body is damaged: an object's
// kind is none we know, a count or length runs past the end of in (or is
// negative), or the page or the paper has a size no label has (negative, not
// finite, or a small whole number read as a float); the fields after such a value
// were misread.
bool read_label_body(ByteReader& in, float version, const ReadOptions& options, LabelContent& content,
                     std::string& stored_password, LabelBound* bound_passed = nullptr);

// ---- whole label files

Bytes build_label_file(const LabelContent& content, std::string_view stored_password, std::string_view saved_time);

enum class LabelFileStatus {
    ok,
    not_a_label,    // wrong magic or trailer, or too short
    newer_version,  // version above 8.0
};

struct LabelFileRead {
    LabelFileStatus status = LabelFileStatus::not_a_label;
    // The file begins with the magic: one that is still not_a_label lacks its
    // trailer (a cut or damaged label).
    bool has_magic = false;
    float version = 0.0f;
    std::string stored_password;  // "" when the label has no password
    LabelContent content;
    // False when the body is damaged: it read on into the trailer (a cut file whose
    // missing values were read as zeros), a count or length runs past the trailer or
    // is negative, an object's kind is none we know, the page or the paper has a
    // size no label has, or the version is no positive number (what follows such a
    // value was misread).
    bool body_complete = false;
    // The first bound the body passed, met before anything in it was found damaged.
    LabelBound bound_passed = LabelBound::none;
};

LabelFileRead read_label_file(const Bytes& image, const ReadOptions& options = {});
// The same for the first size bytes of source, read in pieces: the trailer first,
// then the body from its start, so that a file refused for a count is not read on.
LabelFileRead read_label_file(ByteSource& source, size_t size, const ReadOptions& options = {});

// ---- in-memory images (undo history): the body alone, newest layout, no zoom,
// the password in its plain in-memory form and the saved-time field carrying the
// header's modified time. Pictures go by reference into the run's picture cache,
// which only grows: the writer appends an image that no entry holds yet. A 2-D
// barcode carries its draw cache. The reader keeps every value as written (no
// defaults, no corrections), drops the selection list when a current object is
// set, and leaves in content what the image does not carry: the zoom, the header
// record's magic, version and trailer fields, and the page-number and page-header
// settings (or the header kinds' values) that their flags leave out.

Bytes build_snapshot_image(const LabelContent& content, OneBased<Bytes>& picture_cache);
void read_snapshot_image(const Bytes& image, const OneBased<Bytes>& picture_cache, LabelContent& content);

// ---- the same image in parts, for a history that shares what did not change
// between its steps: the records (the image with its objects only counted) and
// each object's entry apart. In an entry a text of at least LONG_TEXT_BYTES is a
// mark, and the text itself goes apart, in the order the entry names it.

inline constexpr size_t LONG_TEXT_BYTES = 128;

// The writer hands each long text of an entry in turn; the reader asks for them
// back in the same order.
using PutLongText = std::function<void(const std::string& text)>;
using TakeLongText = std::function<const std::string&()>;

// The records of content; its objects are counted, not written.
Bytes build_snapshot_records(const LabelContent& content, OneBased<Bytes>& picture_cache);
// Reads records into content; content.objects becomes that many default objects
// (its storage kept), for read_snapshot_object to fill.
void read_snapshot_records(const Bytes& records, const OneBased<Bytes>& picture_cache, LabelContent& content);
// One object's entry, appended to out.
void write_snapshot_object(ByteWriter& out, const LabelObject& object, OneBased<Bytes>& picture_cache,
                           const PutLongText& put);
// Reads an entry into a default object.
void read_snapshot_object(const Bytes& entry, const OneBased<Bytes>& picture_cache, const TakeLongText& take,
                          LabelObject& object);

// ---- helpers

// The newer-version message's version text: shortest decimal form, with ".0"
// added when it has no decimal point.
std::string format_version_text(float version);

// Module width in mils of an EAN magnification step 1 to 14; 0 for other steps.
float module_width_by_index(int32_t step);

} // namespace kv
