/*
 * Loads the translation table from an SQLite file into g_table and turns Simplified Chinese texts
 * into the current UI language. open_translation sets the language and then replaces the table;
 * translate_ui_text returns the text itself for language 0, takes the table's form or a character
 * conversion for 1, and goes through lookup_database for the others. lookup_database and
 * lookup_decorated call each other, peeling off one decoration at a time until a row matches. The
 * table and the language are shared by the whole program, and a text without a translation comes
 * back unchanged.
 */
#include "app/translation.h"

#include "app/settings.h"
#include "platform/text/encoding.h"
#include "platform/text/traditional.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/qt_translation.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <unordered_map>

namespace kv {

namespace {

// One row's translations under its Simplified Chinese key. An empty string means the row has none
// for that language, whether the column was NULL, empty or absent.
struct Entry {
    std::string big5, english, japanese;
};

// The whole table, read once: a few thousand short rows.
std::unordered_map<std::string, Entry> g_table;

// The database may come from elsewhere with GBK texts; ours holds UTF-8.
std::string column_text(sqlite3_stmt* st, int column)
{
    const unsigned char* p = sqlite3_column_text(st, column);
    if (!p)
        return {};
    // The byte count is asked for after sqlite3_column_text, because that call may convert the
    // value and change its length.
    std::string s(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
    if (!text::is_valid_utf8(s))
        s = text::gbk_to_utf8(s);
    return s;
}

// This is 67,108,864 bytes; a file of exactly that size is still read.
constexpr long long kMaxDatabaseSize = 64ll << 20;

// Adds the rows to `table` and returns whether all of them could be read. After a false return the
// table may hold part of the rows, so the caller has to discard it.
bool load_table(const std::string& path, std::unordered_map<std::string, Entry>& table)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDatabaseSize)
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        return false;
    }
    // Which of the known columns the table has: an older file may lack some.
    bool has[4] = {false, false, false, false};
    // The order is shared by has[], the SELECT list below and the fields of Entry, so the three
    // must change together.
    const char* names[4] = {"chinese", "big5", "english", "japanese"};
    sqlite3_stmt* info = nullptr;
    bool found_table = false;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(\"Language\")", -1, &info, nullptr) == SQLITE_OK) {
        while (sqlite3_step(info) == SQLITE_ROW) {
            found_table = true;
            const unsigned char* n = sqlite3_column_text(info, 1);
            for (int i = 0; i < 4 && n; ++i)
                if (sqlite3_stricmp(reinterpret_cast<const char*>(n), names[i]) == 0)
                    has[i] = true;
        }
    }
    // Statements must be finalized before sqlite3_close, which otherwise refuses and leaves the
    // database open. A null statement is accepted.
    sqlite3_finalize(info);
    if (!found_table || !has[0]) {
        sqlite3_close(db);
        return false;
    }
    // Absent columns are selected as NULL, so result positions stay fixed. A table with only
    // chinese and english gives SELECT chinese, NULL, english, NULL.
    std::string sql = "SELECT chinese";
    for (int i = 1; i < 4; ++i)
        sql += has[i] ? std::string(", ") + names[i] : std::string(", NULL");
    sql += " FROM \"Language\"";
    sqlite3_stmt* select = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string chinese = column_text(select, 0);
        if (chinese.empty())
            continue;
        Entry e{column_text(select, 1), column_text(select, 2), column_text(select, 3)};
        table.emplace(std::move(chinese), std::move(e)); // first row wins
    }
    // The loop also ends on a read error; only SQLITE_DONE means that the last row was reached.
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(select);
    sqlite3_close(db);
    return ok;
}

// Matches the exact text only. The pointer is good until open_translation or close_translation
// changes g_table.
const Entry* find_entry(std::string_view text)
{
    auto it = g_table.find(std::string(text));
    return it == g_table.end() ? nullptr : &it->second;
}

// The database's translation for the current language, or nullptr.
const std::string* lookup(std::string_view text)
{
    const Entry* e = find_entry(text);
    if (!e)
        return nullptr;
    // Japanese falls through to English when its column is empty; an empty English column counts
    // as no translation.
    if (text::ui_language() == 3 && !e->japanese.empty())
        return &e->japanese;
    return e->english.empty() ? nullptr : &e->english;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Puts the mnemonic letter of a "(&X)" suffix into the English text. A word that lacks
// the letter takes its first letter as the mnemonic: English never shows one in brackets.
std::string with_mnemonic(const std::string& english, char letter)
{
    // An English text that already has its own "&" keeps it, and the letter from the Chinese text
    // is dropped.
    if (english.find('&') != std::string::npos)
        return english;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // The first match counts, whatever its case: "Label width" with 'W' gives "Label &width". The
    // casts keep negative char values out of the ctype functions.
    for (std::size_t i = 0; i < english.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(english[i])) == lower)
            return english.substr(0, i) + "&" + english.substr(i);
    for (std::size_t i = 0; i < english.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(english[i])))
            return english.substr(0, i) + "&" + english.substr(i);
    // Reached when the text has no letter to mark: "ファイル" with 'F' becomes "ファイル (&F)".
    return english + " (&" + std::string(1, letter) + ")";
}

std::optional<std::string> lookup_database(std::string_view text, int depth);

// Texts the table holds without their decoration: surrounding spaces, a "(&X)"
// mnemonic, a trailing colon or ellipsis.
std::optional<std::string> lookup_decorated(std::string_view text, int depth)
{
    // Each stripped decoration adds one to the depth, starting from 0, so at most four are peeled
    // off a text.
    if (depth > 3)
        return std::nullopt;
    std::size_t lead = 0, tail = text.size();
    while (lead < tail && is_ascii_space(text[lead]))
        ++lead;
    while (tail > lead && is_ascii_space(text[tail - 1]))
        --tail;
    // The outer spaces are removed for the search and put back around the result. " 工具(&T) "
    // becomes "工具(&T)", then "工具", and comes back as " &Tools ".
    if (lead > 0 || tail < text.size()) {
        if (lead == tail)
            return std::nullopt;
        if (auto t = lookup_database(text.substr(lead, tail - lead), depth + 1))
            return std::string(text.substr(0, lead)) + *t + std::string(text.substr(tail));
        return std::nullopt;
    }
    // "(&X)" or the full-width "（&X）".
    if (text.size() > 4 && text.substr(text.size() - 4, 2) == "(&" && text.back() == ')') {
        // The text is longer than four bytes here, so something is left to look up; a bare "(&X)"
        // never gets this far.
        char letter = text[text.size() - 2];
        if (auto t = lookup_database(text.substr(0, text.size() - 4), depth + 1))
            return with_mnemonic(*t, letter);
        return std::nullopt;
    }
    struct Suffix {
        std::string_view chinese, english;
    };
    static constexpr Suffix suffixes[] = {{"：", ":"}, {":", ":"}, {"...", "..."}, {"…", "..."}, {"！", "!"}, {"。", "."}};
    for (const Suffix& s : suffixes) {
        // Sizes are in bytes: "标签宽度：" has 15, and dropping the 3 of its colon leaves the 12 of
        // "标签宽度". A text that is nothing but the suffix is not stripped.
        if (text.size() > s.chinese.size() && text.substr(text.size() - s.chinese.size()) == s.chinese) {
            if (auto t = lookup_database(text.substr(0, text.size() - s.chinese.size()), depth + 1))
                return *t + std::string(s.english);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> lookup_database(std::string_view text, int depth)
{
    // The exact text goes first, so a row that includes its own colon or ellipsis wins over the
    // stripped form.
    if (const std::string* t = lookup(text))
        return *t;
    return lookup_decorated(text, depth);
}

// Looks for ideographs, CJK punctuation and full-width forms. Kana is outside these ranges, so
// "ファイル" does not count, while a Japanese text with kanji does.
bool has_cjk(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x3000 && u <= 0x303F)
            || (u >= 0xFF01 && u <= 0xFF60))
            return true;
    }
    return false;
}

} // namespace

void set_ui_language(int language)
{
    // Every layer's fixed texts and the renderers' default face follow the program's language.
    text::set_ui_language(language);
    text::set_ui_translator([](const std::string& text) { return translate_ui_text(std::string_view(text)); });
    // Reads the language back instead of using the argument, so Qt follows the value that
    // text::set_ui_language settled on.
    load_qt_translation(text::ui_language());
}

bool load_qt_translation(int language)
{
    // Qt's own dialogs (file, colour, the message boxes' buttons) speak the program's language.
    const char* names[] = {"qtbase_zh_CN", "qtbase_zh_TW", nullptr, "qtbase_ja"};
    // English has no file name because Qt's built-in texts are English already; a language outside
    // 0 to 3 is treated the same way.
    return ui::use_qt_translation(language >= 0 && language <= 3 ? names[language] : nullptr);
}

bool open_translation(int ui_language, const std::string& database_path)
{
    // Comes before the load, so the language changes even when the database cannot be read.
    set_ui_language(ui_language);
    const std::string path = database_path.empty() ? program_folder() + "/LANGUAGE/All.lngu" : database_path;
    std::unordered_map<std::string, Entry> table;
    const bool ok = load_table(path, table);
    // A failed load empties the table, so neither rows of an earlier database nor a partly read
    // one stay in use.
    g_table = ok ? std::move(table) : std::unordered_map<std::string, Entry>();
    return ok;
}

void close_translation() { g_table.clear(); }

std::string translate_ui_text(std::string_view text)
{
    if (text::ui_language() == 0 || text.empty())
        return std::string(text);
    if (text::ui_language() == 1) {
        // Only an exact row can override the conversion, as with "打开", which a row can turn into
        // "開啟舊檔".
        if (const Entry* e = find_entry(text); e && !e->big5.empty())
            return e->big5;
        return text::to_traditional(text);
    }
    if (auto t = lookup_database(text, 0))
        return *t;
    return std::string(text);
}

std::vector<std::string> translate_ui_text_in_every_language(std::string_view text)
{
    std::vector<std::string> forms{std::string(text)};
    auto add = [&forms](std::string form) {
        // Empty and repeated forms are dropped. A row for "打开" with "開啟舊檔", "Open" and no Japanese
        // gives three forms in that order.
        if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(std::move(form));
    };
    if (text.empty())
        return forms;
    const Entry* e = find_entry(text);
    // find_entry ignores decorations, so "确定(&O)" without a row of its own gets no English or
    // Japanese form here.
    add(e && !e->big5.empty() ? e->big5 : text::to_traditional(text));
    if (e) {
        add(e->english);
        add(e->japanese);
    }
    return forms;
}

std::string translate_ui_text(const char* text)
{
    return text ? translate_ui_text(std::string_view(text)) : std::string();
}

QString translate_ui_text(const QString& text)
{
    if (text::ui_language() == 0)
        return text;
    return QString::fromStdString(translate_ui_text(std::string_view(text.toStdString())));
}

// The view points into `text` itself; that works because the result is a complete new string
// before the assignment starts.
void translate_ui_text_in_place(std::string& text) { text = translate_ui_text(std::string_view(text)); }

void translate_ui_text_in_place(QString& text) { text = translate_ui_text(text); }

std::vector<std::string> untranslated_captions(QWidget* window)
{
    std::vector<std::string> found;
    ui::visit_captions(window, [&](const QString& owner, const QString& text) {
        if (has_cjk(text))
            found.push_back((owner + QStringLiteral(": ") + text).toStdString());
        // Handing back the same text lets the walk over the captions serve as a plain read.
        return text;
    });
    return found;
}

std::vector<std::pair<std::string, std::string>> window_captions(QWidget* window)
{
    std::vector<std::pair<std::string, std::string>> found;
    ui::visit_captions(window, [&](const QString& owner, const QString& text) {
        found.emplace_back(owner.toStdString(), text.toStdString());
        return text;
    });
    return found;
}

} // namespace kv
