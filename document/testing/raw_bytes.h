#pragma once
// Hand-made label bytes for tests: every value spelled out little-endian, without
// the writer under test. Texts are given as their stored (GBK) bytes.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "document/records.h"

namespace kv::testing {

struct Raw {
    Bytes b;

    Raw& i32(int32_t v)
    {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    Raw& f32(float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<int32_t>(u));
    }
    Raw& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Raw& raw(std::string_view bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A text: its byte count, then its bytes.
    Raw& txt(std::string_view gbk)
    {
        i32(static_cast<int32_t>(gbk.size()));
        return raw(gbk);
    }
    Raw& zeros(int n)
    {
        b.insert(b.end(), static_cast<size_t>(n), 0);
        return *this;
    }
    Raw& append(const Raw& other)
    {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    size_t size() const { return b.size(); }
};

// GBK bytes of a few texts the tests use.
inline constexpr std::string_view GBK_WENZI = "\xCE\xC4\xD7\xD6";   // 文字
inline constexpr std::string_view GBK_DUANLUO = "\xB6\xCE\xC2\xE4"; // 段落
inline constexpr std::string_view GBK_SONGTI = "\xCB\xCE\xCC\xE5";  // 宋体

// The object entry's framing up to and including the kind, as a file of the
// given version holds it (lock password from 4.5).
inline Raw raw_entry_head(float version, std::string_view name, int32_t kind, std::string_view alias = "",
                          PointF c1 = {}, PointF c2 = {})
{
    Raw r;
    r.txt(name).i32(0).i32(0).i32(0).i32(0).i32(0);
    if (version >= 4.5f)
        r.txt("");
    r.txt(alias).f32(c1.x).f32(c1.y).f32(c2.x).f32(c2.y).i32(kind);
    return r;
}

// Print settings with everything off, in the layout of the given version.
inline Raw raw_plain_print_settings(float version)
{
    Raw r;
    r.i32(0).i32(0).zeros(24).i32(1).i32(0).i32(0).i32(0);  // kind, paper, 6 floats, start, order, auto, numbers
    r.i32(0).i32(0).i32(0);                                   // border, quantity, inner cut lines
    if (version >= 1.35f)
        r.i32(0);  // cut points
    r.i32(0);      // landscape
    if (version >= 1.1f)
        r.i32(0);  // mirror
    if (version >= 1.2f)
        r.i32(0);  // printer columns
    if (version >= 1.35f)
        r.i32(0).i32(0).i32(0);  // columns, rows, header on
    if (version >= 3.0f)
        r.f32(0).f32(0);
    if (version >= 6.5f)
        r.f32(0).f32(0);
    if (version >= 6.6f)
        r.i32(0).i32(0);
    if (version >= 7.0f)
        r.f32(0);
    if (version >= 3.5f)
        r.i32(0).i32(0);
    if (version >= 3.9f) {
        r.u8(0).i32(1).txt("").txt("").i32(0);
        if (version >= 8.0f)
            r.i32(0).txt("");
    }
    return r;
}

// A whole label file of the given version around the given object entries.
inline Raw raw_label_file(float version, int32_t object_count, const Raw& objects, const Raw& print_settings,
                          float zoom = 1.0f, int32_t guide_count = 0, std::string_view stored_password = "")
{
    Raw r;
    r.raw("Korvell").f32(version);
    for (int i = 0; i < 9; ++i)
        r.txt("");
    r.i32(0).i32(0).txt(stored_password);
    if (version >= 3.5f)
        r.txt("").txt("");
    r.i32(0).i32(0).f32(zoom).txt("");              // current object, selection, zoom, path
    r.f32(80).f32(50).i32(0).i32(0xFFFFFF).i32(1).i32(static_cast<int32_t>(0xFF000000u));
    r.txt("").i32(0).i32(0).txt("");                // picture, corner, reserved
    r.i32(object_count).append(objects);
    r.append(print_settings);
    if (version >= 1.92f) {
        r.i32(guide_count);
        for (int i = 0; i < guide_count; ++i)
            r.i32(1).f32(100.0f * static_cast<float>(i + 1));
    }
    r.i32(1586898);
    return r;
}

} // namespace kv::testing
