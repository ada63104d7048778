/*
 * Turns a folder's Schema.ini into the TextFormat that the text readers cut lines with.
 * read_schema_ini normalizes the folder, finds the ini there, then fills the format from the
 * section named after the text file, passing its Format entry to apply_format_value. No ini, one
 * that fails to load and one without that section all give nullopt, so a caller can't tell them
 * apart.
 */
#include "platform/ado/text_schema.h"

#include "platform/ado/connection_string.h"
#include "platform/profile/profile.h"

#include <dirent.h>

#include <map>
#include <mutex>
#include <sstream>

namespace kv::ado {

namespace {

// An unknown name gives an empty code, and the readers then detect the code page from the file's
// bytes. A byte-order mark in the file overrides any code given here.
std::string charset_code(std::string_view value)
{
    const std::string v = to_upper_ascii(value);
    if (v == "65001" || v == "UTF-8" || v == "UTF8")
        return "65001";
    if (v == "1200" || v == "UNICODE")
        return "1200";
    if (v == "1201")
        return "1201";
    if (v == "936" || v == "ANSI" || v == "OEM")
        return "936";
    return {};
}

// The Schema.ini of the folder, found in any letter case.
std::string schema_path(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        if (equals_ignore_case(e->d_name, "schema.ini")) {
            // The name is appended directly, so the folder must already end in "/", as
            // normal_folder leaves it.
            found = folder + e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string normal_folder(std::string_view folder)
{
    std::string f(folder);
    for (char& c : f)
        if (c == '\\')
            c = '/';
    // Only slashes at the end are collapsed: "a\b\\" becomes "a/b//" and then "a/b/". A lone "/"
    // stays the root.
    while (f.size() > 1 && f.back() == '/' && f[f.size() - 2] == '/')
        f.pop_back();
    if (f.empty())
        return "./";
    if (f.back() != '/')
        f.push_back('/');
    return f;
}

bool apply_format_value(std::string_view value, TextFormat& format)
{
    const std::string v = to_lower_ascii(value);
    if (v == "csvdelimited") {
        format.split = TextFormat::Split::delimited;
        format.delimiter = ",";
        return true;
    }
    if (v == "tabdelimited") {
        format.split = TextFormat::Split::delimited;
        format.delimiter = "\t";
        return true;
    }
    if (v == "fixedlength") {
        format.split = TextFormat::Split::fixed;
        format.trim_fixed = true;
        return true;
    }
    if (v.rfind("delimited(", 0) == 0 && v.size() >= 11 && v.back() == ')') {
        // Cut from the original value, not the lowercased copy, so a letter used as separator
        // keeps its case. "Delimited(;)" has 12 characters: one is taken from position 10, giving
        // ";".
        std::string sep(value.substr(10, value.size() - 11));
        // The line-as-one-field marker and an empty separator keep lines whole.
        if (sep.empty() || sep == "\x10") {
            format.split = TextFormat::Split::none;
            format.delimiter.clear();
        } else {
            format.split = TextFormat::Split::delimited;
            format.delimiter = sep;
        }
        return true;
    }
    return false;
}

std::optional<TextFormat> read_schema_ini(const std::string& folder_in, const std::string& file)
{
    const std::string folder = normal_folder(folder_in);
    const std::string path = schema_path(folder);
    if (path.empty())
        return std::nullopt;
    kv::profile::IniFile ini;
    if (ini.load(path) != kv::profile::LoadStatus::ok || !ini.has_section(file))
        return std::nullopt;
    TextFormat f;
    // These defaults stand when Format is absent or not recognized.
    f.split = TextFormat::Split::delimited;
    f.delimiter = ",";
    f.header = to_lower_ascii(ini.value(file, "ColNameHeader", "true")) == "true";
    if (auto fmt = ini.value(file, "Format"))
        apply_format_value(*fmt, f);
    if (auto cs = ini.value(file, "CharacterSet"))
        f.charset = charset_code(*cs);
    // ColN=Name Type [Width n]
    std::string widths;
    // Numbering must run without gaps: with Col1 and Col3 only, reading stops after Col1.
    for (int n = 1; n < 1000; ++n) {
        auto col = ini.value(file, "Col" + std::to_string(n));
        if (!col)
            break;
        std::istringstream words(*col);
        std::string name, word;
        words >> name;
        if (!name.empty() && name.front() == '"') {
            // A quoted name may hold spaces.
            std::string rest;
            // `"Unit Price" Text` arrives as `"Unit` and `Price"`, joined again by one space.
            while (name.back() != '"' && words >> rest)
                name += " " + rest;
            if (name.size() >= 2 && name.back() == '"')
                name = name.substr(1, name.size() - 2);
        }
        f.column_names.push_back(name);
        std::string width;
        while (words >> word)
            if (equals_ignore_case(word, "width"))
                words >> width;
        // The n > 1 test keeps the place of an empty first width: no width for Col1 and 5 for Col2
        // give ",5", not "5", which would size the first column.
        if (!widths.empty() || n > 1)
            widths += ",";
        widths += width;
    }
    if (f.split == TextFormat::Split::fixed)
        f.widths = widths;
    return f;
}

} // namespace kv::ado
