// Fuzz target of the label file reader. Any input must be refused or read without
// a fault; whatever is read must write back to an image that reads to the same
// bytes again (the writer and the reader stay in step).
#include <cstdint>
#include <cstdlib>

#include "document/hooks.h"
#include "document/label_format.h"
#include "document/password.h"

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // Old text records look their fonts up; give them one so that path runs.
        document_hooks().find_installed_font = [](const std::string& face) -> std::optional<FontDetail> {
            if (face.empty())
                return std::nullopt;
            FontDetail d;
            d.charset = 134;
            return d;
        };
        return true;
    }();
    (void)ready;

    Bytes image(data, data + size);
    ReadOptions options;
    options.keep_alias_equal_to_name = true;
    LabelFileRead read = read_label_file(image, options);
    if (read.status == LabelFileStatus::ok) {
        if (!read.stored_password.empty()) {
            Bytes decoded = decode_label_password(read.stored_password);
            is_password_hash(std::string(decoded.begin(), decoded.end()));
        }
        const std::string& saved = read.content.header.modified_time;
        Bytes first = build_label_file(read.content, read.stored_password, saved);
        LabelFileRead again = read_label_file(first, options);
        if (again.status != LabelFileStatus::ok)
            std::abort();
        Bytes second = build_label_file(again.content, again.stored_password, again.content.header.modified_time);
        if (second != first)
            std::abort();
    }
    // The same bytes as an in-memory image, which has no identity to check. The
    // picture cache holds one entry, so references to it and past it are both read.
    if (size <= 65536) {
        OneBased<Bytes> cache;
        cache.push_back(Bytes{1, 2, 3});
        LabelContent once;
        read_snapshot_image(image, cache, once);
        Bytes first = build_snapshot_image(once, cache);
        LabelContent twice;
        read_snapshot_image(first, cache, twice);
        if (build_snapshot_image(twice, cache) != first)
            std::abort();
    }
    return 0;
}
