/*
 * Finds the user's XDG folders, runs outside tools and writes .desktop files. Folder lookups read
 * the environment on each call and answer "" when nothing usable is set, which callers must check
 * before appending to it. A shortcut passes through in stages: create_shortcut settles the file
 * name and fills a DesktopEntry, desktop_entry_text turns that into text, and write_desktop_entry
 * stores it. Exec lines are escaped twice, first per argument for the command line and then as a
 * whole for the key value.
 */
#include "platform/shell/shell.h"

#include "platform/profile/profile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace kv::shell {

namespace {

// Unset, empty and relative values all give "". Trailing slashes go, so "/home/a//" becomes
// "/home/a", while the size check keeps a bare "/".
std::string absolute_env(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] != '/')
        return {};
    std::string s(v);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string xdg_folder(const char* variable, const char* below_home)
{
    std::string v = absolute_env(variable);
    if (!v.empty())
        return v;
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + below_home;
}

// Only text is folded to lower case, so tail must be given in lower case. Folding covers A to Z;
// other bytes have to match exactly.
bool ends_with_nocase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = text[text.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != tail[i])
            return false;
    }
    return true;
}

std::string base_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string home_folder() { return absolute_env("HOME"); }
std::string data_home() { return xdg_folder("XDG_DATA_HOME", "/.local/share"); }
std::string config_home() { return xdg_folder("XDG_CONFIG_HOME", "/.config"); }

std::string applications_folder()
{
    const std::string data = data_home();
    return data.empty() ? std::string() : data + "/applications";
}

std::string desktop_folder()
{
    std::string out;
    // Waits ten seconds here, not the default minute, because a fallback is at hand.
    if (run_tool("xdg-user-dir", {"DESKTOP"}, &out, 10000)) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        // Accepts a single absolute path; an answer that still holds a line break inside falls
        // through to ~/Desktop.
        if (!out.empty() && out[0] == '/' && out.find('\n') == std::string::npos) {
            while (out.size() > 1 && out.back() == '/')
                out.pop_back();
            return out;
        }
    }
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/Desktop";
}

bool run_tool(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
              int timeout_ms)
{
    QStringList args;
    for (const auto& a : arguments)
        args << QString::fromStdString(a);
    QProcess process;
    // When output is wanted, stderr stays apart so that messages don't mix into the answer.
    // Otherwise stderr passes through to our own and stdout is discarded.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), args);
    if (!process.waitForStarted(timeout_ms))
        return false;
    // Gives the tool end-of-file on its input; one that reads stdin would otherwise wait until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // Lets the killed process be collected before QProcess is destroyed. Output keeps its
        // earlier content on this path.
        process.waitForFinished(1000);
        return false;
    }
    // Filled before the exit code is judged, so a caller can receive text together with false.
    if (output)
        *output = process.readAllStandardOutput().toStdString();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A single pass over the input, so the backslashes it adds are not escaped again.
std::string desktop_escape(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string desktop_exec_argument(const std::string& argument)
{
    // The characters the Exec key reserves; anything else, UTF-8 included, stands as it is.
    bool plain = !argument.empty();
    // Unsigned, because with a signed char the UTF-8 bytes from 0x80 up would be negative, count
    // as below ' ' and force quotes.
    for (unsigned char c : argument)
        if (c <= ' ' || c == 0x7F || std::string_view("\"'\\><~|&;$*?#()`%").find(char(c)) != std::string_view::npos)
            plain = false;
    if (plain)
        return argument;
    std::string out = "\"";
    for (char c : argument) {
        // Inside the quotes, a b$c becomes "a b\$c" and 50% becomes "50%%". desktop_entry_text
        // later doubles each backslash again, so one in the argument is four in the file.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::string desktop_entry_text(const DesktopEntry& e)
{
    std::string t = "[Desktop Entry]\n";
    t += "Type=" + e.type + "\n";
    t += "Version=1.0\n";
    t += "Name=" + desktop_escape(e.name) + "\n";
    if (!e.comment.empty())
        t += "Comment=" + desktop_escape(e.comment) + "\n";
    if (!e.icon.empty())
        t += "Icon=" + desktop_escape(e.icon) + "\n";
    // Any type other than "Link" takes the Exec branch.
    if (e.type == "Link") {
        t += "URL=" + desktop_escape(e.url) + "\n";
    } else {
        t += "Exec=" + desktop_escape(e.exec) + "\n";
        if (!e.path.empty())
            t += "Path=" + desktop_escape(e.path) + "\n";
        t += "Terminal=false\n";
    }
    if (!e.mime_types.empty()) {
        t += "MimeType=";
        for (const auto& m : e.mime_types)
            t += m + ";";
        t += "\n";
    }
    if (!e.categories.empty() && e.type == "Application") {
        t += "Categories=";
        for (const auto& c : e.categories)
            t += c + ";";
        t += "\n";
    }
    if (e.no_display)
        t += "NoDisplay=true\n";
    return t;
}

bool write_desktop_entry(const std::string& path, const DesktopEntry& entry, bool executable)
{
    if (!profile::write_file_atomic(path, desktop_entry_text(entry)))
        return false;
    // The mode is set on the finished file, and the return value speaks for the text alone.
    if (executable)
        ::chmod(path.c_str(), 0755);
    return true;
}

std::string shortcut_file_path(const std::string& link_path)
{
    if (ends_with_nocase(link_path, ".desktop"))
        return link_path;
    // Four is the length of ".lnk": "Label.LNK" becomes "Label.desktop", while "a.b" just gains
    // the ending.
    if (ends_with_nocase(link_path, ".lnk"))
        return link_path.substr(0, link_path.size() - 4) + ".desktop";
    return link_path + ".desktop";
}

bool create_shortcut(const std::string& link_path, const std::string& target,
                     const std::vector<std::string>& arguments, const std::string& icon, bool program)
{
    const std::string file = shortcut_file_path(link_path);
    std::string name = base_name(file);
    // Eight is the length of ".desktop", which shortcut_file_path guarantees, so the subtraction
    // can't wrap. A link path ending in '/' leaves no name and is refused.
    name = name.substr(0, name.size() - 8);
    if (name.empty())
        return false;
    DesktopEntry entry;
    entry.name = name;
    entry.icon = icon;
    const QFileInfo info(QString::fromStdString(target));
    // With program set, the target need not exist yet. A folder fails isFile() and becomes a link,
    // even though folders usually carry the execute bit.
    if (program || (info.isFile() && info.isExecutable())) {
        entry.exec = desktop_exec_argument(target);
        // Each argument is quoted by itself, so one containing spaces still arrives as one.
        for (const auto& a : arguments)
            entry.exec += " " + desktop_exec_argument(a);
        entry.path = info.absolutePath().toStdString();
        entry.categories = {"Office"};
    } else {
        entry.type = "Link";
        // Full encoding keeps the URL in ASCII, with a space written as %20. The arguments play no
        // part in a link.
        entry.url = QUrl::fromLocalFile(QString::fromStdString(target)).toString(QUrl::FullyEncoded).toStdString();
    }
    return write_desktop_entry(file, entry, true);
}

} // namespace kv::shell
