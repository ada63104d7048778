#include "data/links.h"

#include "data/counting.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/text/shell_services.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"

#include <algorithm>

namespace kv::data {

namespace {

const IntList* positions_of(const DataSourceProps& s)
{
    switch (s.kind) {
    case SRC_EXCEL: return &s.excel.field_indexes;
    case SRC_ACCESS: return &s.access.field_indexes;
    case SRC_MYSQL: return &s.mysql.field_indexes;
    case SRC_SQLSERVER: return &s.sql_server.field_indexes;
    case SRC_EDB: return &s.edb.field_indexes;
    case SRC_DBF: return &s.dbf.field_indexes;
    case SRC_ORACLE: return &s.oracle.field_indexes;
    case SRC_SQLITE: return &s.sqlite.field_indexes;
    case SRC_DB2: return &s.db2.field_indexes;
    case SRC_CUSTOM: return &s.custom.field_indexes;
    default: return nullptr;
    }
}

struct Link {
    std::string* source = nullptr;
    std::string* field = nullptr;
    int32_t* position = nullptr;
    int32_t* mode = nullptr;  // set to `fixed` when the link breaks
    int32_t fixed = CONTENT_FIXED;
};

Link link_of(ShapeRecord& s)
{
    auto binding = [](FieldBinding& b, int32_t& mode) {
        return mode == CONTENT_FIELD ? Link{&b.source_name, &b.field_name, &b.field_position, &mode, CONTENT_FIXED}
                                     : Link{};
    };
    switch (s.kind) {
    case OBJ_TEXT: return binding(s.text.binding, s.text.content_mode);
    case OBJ_PARAGRAPH: return binding(s.paragraph.binding, s.paragraph.content_mode);
    case OBJ_BARCODE: return binding(s.barcode.binding, s.barcode.content_mode);
    case OBJ_2D_BARCODE: return binding(s.barcode_2d.binding, s.barcode_2d.content_mode);
    case OBJ_PICTURE:
        // A picture whose field is gone shows its embedded image.
        return s.picture.source == PIC_FIELD
                   ? Link{&s.picture.source_name, &s.picture.field_name, &s.picture.field_position, &s.picture.source, 2}
                   : Link{};
    default: return {};
    }
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Field names as the databases compare them: ASCII letters in either case.
bool same_field_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// The objects named in one message at most; the rest are left to "……".
constexpr size_t kNamedAtMost = 20;

std::string without_spaces(std::string text)
{
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
    return text;
}

} // namespace

int32_t text_field_column(const std::string& name)
{
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    const std::string number = name.substr(digits);
    if (number.empty() || number.size() > 9)
        return 0;
    const int32_t n = std::stoi(number);
    if (n < 1)
        return 0;
    const std::string word = without_spaces(name.substr(0, digits));
    if (word.empty())
        return n;
    const auto& every_language = document_hooks().ui_text_in_every_language;
    std::vector<std::string> words = call_slot(every_language, "document_hooks.ui_text_in_every_language", "字段");
    // The word the program writes whatever translations are loaded.
    words.push_back("字段");
    for (const std::string& w : words)
        if (without_spaces(w) == word)
            return n;
    return 0;
}

int32_t find_source_field(const DataSourceProps& source, const std::string& name)
{
    const auto& names = source.field_names;
    if (name.empty())
        return 0;
    for (size_t j = 0; j < names.size(); ++j)
        if (names[j] == name)
            return int32_t(j + 1);
    // The same table read through another kind (a sheet exported as dBase) may spell
    // its names in other case; the databases take them for the same field.
    for (size_t j = 0; j < names.size(); ++j)
        if (same_field_name(names[j], name))
            return int32_t(j + 1);
    if (source.kind != SRC_TEXT)
        return 0;
    const int32_t column = text_field_column(name);
    return column >= 1 && size_t(column) <= names.size() ? column : 0;
}

int32_t source_field_position(int32_t source_index, int32_t j)
{
    if (!g_objects.valid_index(source_index))
        return 0;
    const DataSourceProps& s = g_objects[source_index].shape.data_source;
    if (s.kind == SRC_TEXT)
        return j;
    const auto* list = positions_of(s);
    return list && j >= 1 && size_t(j) <= list->size() ? (*list)[size_t(j - 1)] : 0;
}

bool source_field_listed(int32_t source_index, int32_t j)
{
    if (!g_objects.valid_index(source_index) || j < 1)
        return false;
    const DataSourceProps& s = g_objects[source_index].shape.data_source;
    if (s.kind == SRC_TEXT)
        return true;
    const auto* list = positions_of(s);
    return list && size_t(j) <= list->size();
}

int32_t relink_source_fields(int32_t* broken_out)
{
    int32_t broken = 0;
    std::vector<std::string> lost;  // what lost its link, for the user
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        Link l = link_of(g_objects[i].shape);
        if (!l.source)
            continue;
        const int32_t s = find_source_object(*l.source);
        const int32_t place = s > 0 ? find_source_field(g_objects[s].shape.data_source, *l.field) : 0;
        // A field listed without its stored position (a hand-made file) is no field either.
        const DataSourceProps* props = s > 0 ? &g_objects[s].shape.data_source : nullptr;
        const auto* list = props ? positions_of(*props) : nullptr;
        if (place > 0 && (props->kind == SRC_TEXT || (list && size_t(place) <= list->size()))) {
            *l.position = source_field_position(s, place);
            // Spelled as the source spells it, so the field lists show it chosen.
            if (props->kind != SRC_TEXT)
                *l.field = props->field_names[size_t(place - 1)];
            continue;
        }
        // A source deleted or cut takes its links with it, as the user asked; a source
        // defined again without the field is news to them.
        if (s > 0)
            lost.push_back(g_objects[i].name + (l.field->empty() ? std::string() : " [" + *l.field + "]"));
        *l.mode = l.fixed;
        l.source->clear();
        l.field->clear();
        ++broken;
    }
    // The print settings' quantity field follows its source's fields the same way; one
    // whose field is gone goes back to fixed copies, and the user is told. A source that
    // is gone is left to the commands that remove it and to the print run.
    PrintQuantity& q = g_print_settings.quantity;
    const int32_t qs = q.from_field == 1 ? find_source_object(q.source_name) : -1;
    if (const int32_t s = qs; s > 0) {
        const int32_t place = find_source_field(g_objects[s].shape.data_source, q.field_name);
        if (place > 0 && source_field_listed(s, place)) {
            q.field_position = source_field_position(s, place);
            if (g_objects[s].shape.data_source.kind != SRC_TEXT)
                q.field_name = g_objects[s].shape.data_source.field_names[size_t(place - 1)];
        } else {
            lost.push_back(text::ui_text("打印设置中的打印数量") + " [" + q.field_name + "]");
            q.from_field = 0;
            q.copies = 1;
            q.source_name.clear();
            q.field_name.clear();
            q.field_position = 0;
            // The label quantity held the total of that field; it falls back to one
            // copy per record, as many as the label's sources give.
            int32_t records = 0;
            for (int32_t i = 1; i <= g_objects.size(); ++i)
                if (g_objects[i].shape.kind == OBJ_DATA_SOURCE && g_objects[i].shape.data_source.kind != SRC_NONE)
                    records = std::max(records, g_objects[i].shape.data_source.record_count);
            g_print_settings.label_quantity = std::max(records, 1);
        }
    }
    // Say which links went: the source is there, only without those fields.
    if (!lost.empty() && slot_filled(shell_services().show_error, "shell_services.show_error")) {
        std::string text = text::ui_text("以下对象与数据源字段的链接已断开，改用对象自身的内容：");
        for (size_t k = 0; k < lost.size() && k < kNamedAtMost; ++k)
            text += "\n" + lost[k];
        if (lost.size() > kNamedAtMost)
            text += "\n……";
        shell_show_error(text);
    }
    if (broken_out)
        *broken_out = broken;
    return 1;
}

} // namespace kv::data
