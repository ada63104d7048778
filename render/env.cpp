#include "render/env.h"

#include "document/globals.h"
#include "render/picture.h"
#include "render/text_chars.h"

#include <algorithm>
#include <charconv>

namespace kv::render {

DesignerView g_view;
TextServices g_text_services;

std::string apply_special_processing(const std::string& text, int32_t index)
{
    return g_text_services.apply_special_processing ? g_text_services.apply_special_processing(text, index) : text;
}

std::string segment_text(const std::string& text, const std::string& lengths, const std::string& separator)
{
    const std::string sep = separator.empty() ? " " : separator;
    std::vector<int> groups;
    std::string cleaned;
    for (char c : lengths)
        if (c != ' ')
            cleaned += c;
    std::size_t start = 0;
    while (start <= cleaned.size()) {
        const std::size_t comma = cleaned.find(',', start);
        const std::string part = cleaned.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int v = 0;
        const auto r = std::from_chars(part.data(), part.data() + part.size(), v);
        if (r.ec == std::errc{} && v > 0)
            groups.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    const int n = mbcs_char_count(text);
    std::string out;
    int pos = 1;
    for (int g : groups) {
        if (pos > n)
            break;
        if (!out.empty())
            out += sep;
        out += mbcs_mid(text, pos, g);
        pos += g;
    }
    if (pos <= n) {
        if (!out.empty())
            out += sep;
        out += mbcs_mid(text, pos, 0);
    }
    return out;
}

std::string serial_value_at(const SerialCounter& counter, int offset)
{
    if (g_text_services.serial_value_at)
        return g_text_services.serial_value_at(counter, offset);
    // Plain decimal counting from the start value, keeping its width.
    const std::string& start = counter.start_value.empty() ? counter.zero : counter.start_value;
    long long v = 0;
    const auto r = std::from_chars(start.data(), start.data() + start.size(), v);
    if (r.ec != std::errc{})
        v = 0;
    const long long next = v + offset;
    if (next < 0)
        return "-1";
    std::string s = std::to_string(next);
    if (s.size() < start.size())
        s.insert(0, start.size() - s.size(), '0');
    return s;
}

namespace {
int gs1_mod10(const std::string& digits)
{
    int sum = 0;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        const int d = digits[static_cast<std::size_t>(n - 1 - i)] - '0';
        if (d < 0 || d > 9)
            return -1;
        sum += (i % 2 == 0) ? d * 3 : d;
    }
    return (10 - sum % 10) % 10;
}

std::string expand_upce(const std::string& e)
{
    // Six digits of number system 0.
    const std::string d = e.substr(0, 6);
    const char last = d[5];
    switch (last) {
    case '0': case '1': case '2': return "0" + d.substr(0, 2) + last + "0000" + d.substr(2, 3);
    case '3': return "0" + d.substr(0, 3) + "00000" + d.substr(3, 2);
    case '4': return "0" + d.substr(0, 4) + "00000" + d.substr(4, 1);
    default: return "0" + d.substr(0, 5) + "0000" + last;
    }
}
} // namespace

int check_digit_for_type(int type, const std::string& text)
{
    if (g_text_services.check_digit_for_type)
        return g_text_services.check_digit_for_type(type, text);
    switch (type) {
    case 23: case 24: case 25: return gs1_mod10(text);
    case 26: case 27: return text.size() >= 6 ? gs1_mod10(expand_upce(text)) : -1;
    default: return -1;
    }
}

namespace {
const LabelObject* find_source(const std::string& name)
{
    for (const LabelObject& o : g_objects)
        if (o.name == name)
            return &o;
    return nullptr;
}
bool has_values(const DataSourceProps& ds)
{
    return std::any_of(ds.first_record.begin(), ds.first_record.end(), [](const std::string&) { return true; }) &&
           !(ds.first_record.size() == 1 && ds.first_record[0].empty());
}
} // namespace

bool source_has_values(const std::string& source_name)
{
    const LabelObject* o = find_source(source_name);
    return o && has_values(o->shape.data_source);
}

std::string source_field_value(const std::string& source_name, int32_t position)
{
    const LabelObject* o = find_source(source_name);
    if (!o)
        return "";
    const DataSourceProps& ds = o->shape.data_source;
    long long p = position;
    if (ds.kind >= SRC_ACCESS)
        ++p;
    if (p < 1 || p > static_cast<long long>(ds.first_record.size()))
        return "";
    return ds.first_record[static_cast<std::size_t>(p - 1)];
}

int rebuild_picture_cache()
{
    auto add_unique = [](const Bytes& img) {
        if (std::find(g_picture_cache.begin(), g_picture_cache.end(), img) == g_picture_cache.end())
            g_picture_cache.push_back(img);
    };
    for (const LabelObject& o : g_objects) {
        if (o.shape.kind != OBJ_PICTURE)
            continue;
        const PictureProps& p = o.shape.picture;
        if (p.source == PIC_LINKED)
            add_unique(load_picture_file(p.path));
        else if (p.source == PIC_EMBEDDED)
            add_unique(p.image);
    }
    return g_picture_cache.empty() ? 0 : 1;
}

const std::string& label_path()
{
    return g_label_path;
}

} // namespace kv::render
