// Any bytes parse; an untouched file writes back byte for byte; a set value reads back.
#include "platform/profile/profile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using kv::profile::IniFile;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniFile f = IniFile::from_bytes(bytes);
    if (f.to_bytes() != bytes)
        std::abort();
    for (const std::string& section : f.section_names())
        for (const std::string& key : f.key_names(section))
            (void)f.value(section, key, "");
    if (f.set_value("Undo", "once", "12") && f.value("undo", "ONCE", "") != "12")
        std::abort();
    (void)f.remove_value("Open", "Start screen");
    (void)IniFile::from_bytes(f.to_bytes());
    return 0;
}
