/*
 * Builds small label documents and prints them by running korvell as a child process.
 * start_a4_label empties the global document, after which the add functions append objects to
 * g_objects, so it has to come first. Barcodes, texts and QR codes find their data source by its
 * object name. timed_print wraps the program in `time`, starts it through run and takes its
 * figures from the report file, usually under the environment print_environment makes.
 */
#include "print_run.h"

#include "document/testing/sample_label.h"

#include "document/globals.h"
#include "document/testing/symbol_2d_setup.h"

#include <QDir>
#include <QString>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace kv::bench {

std::string program_path()
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    // With the variable unset the path is relative, so it depends on the working directory of the
    // benchmark.
    return QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QString("bin")).filePath("korvell").toStdString();
}

void start_a4_label()
{
    reset_document_globals();
    testing::set_a4_sheet_of_labels(g_page_setup, g_print_settings);
}

void add_code128_of_field(const std::string& source, int32_t position)
{
    LabelObject c;
    c.name = "code";
    c.shape.kind = OBJ_BARCODE;
    c.shape.corners = {PointF{400, 400}, PointF{4000, 2400}};
    LinearBarcodeProps& b = c.shape.barcode;
    b.type = 33;  // Code 128, code sets chosen by the data
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 8;
    b.options.module_width = 10;
    b.options.ratio = 2.5f;
    b.content_mode = CONTENT_FIELD;
    // Must equal the name of a data source object; add_source names its object "src".
    b.binding.source_name = source;
    b.binding.field_position = position;
    g_objects.push_back(c);
}

void add_source(const DataSourceProps& d)
{
    LabelObject o;
    // add_field_text and add_field_qr bind to this fixed name.
    o.name = "src";
    o.shape.kind = OBJ_DATA_SOURCE;
    o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
    o.shape.data_source = d;
    g_objects.push_back(o);
}

void add_field_text(int32_t position, const std::string& field_name)
{
    LabelObject t;
    t.name = "field";
    t.shape.kind = OBJ_TEXT;
    t.shape.corners = {PointF{400, 800}, PointF{4600, 1800}};
    t.shape.text.text = "?";
    t.shape.text.content_mode = CONTENT_FIELD;
    t.shape.text.binding.source_name = "src";
    t.shape.text.binding.field_position = position;
    t.shape.text.binding.field_name = field_name;
    t.shape.text.font.face = "Arial";
    t.shape.text.char_height = -500;
    t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
    t.shape.text.text_colour = 0;
    g_objects.push_back(t);
}

void add_field_qr(int32_t position, const std::string& field_name)
{
    LabelObject o = kv::testing::plain_qr_object("qr", PointF{400, 400}, PointF{2400, 2400});
    Barcode2DProps& b = o.shape.barcode_2d;
    b.content_mode = CONTENT_FIELD;
    b.binding.source_name = "src";
    b.binding.field_position = position;
    b.binding.field_name = field_name;
    g_objects.push_back(o);
}

std::vector<std::string> own_environment()
{
    std::vector<std::string> env;
    for (char** v = environ; *v != nullptr; ++v)
        env.push_back(*v);
    return env;
}

std::vector<std::string> print_environment(const std::string& runtime_dir, const std::string& cups_socket)
{
    std::vector<std::string> env;
    for (const std::string& s : own_environment()) {
        bool drop = false;
        // The '=' belongs to the match, so a variable whose name merely starts the same is kept.
        // Old entries are dropped before the new ones are added, since with duplicates the child
        // could read the old value.
        for (const char* name : {"XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=", "KORVELL_UNATTENDED=", "CUPS_SERVER="})
            drop = drop || s.rfind(name, 0) == 0;
        if (!drop)
            env.push_back(s);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("KORVELL_UNATTENDED=1");
    env.push_back("CUPS_SERVER=" + cups_socket);
    return env;
}

// `args` needs at least the program name. It is taken by value because the spawn call wants
// writable char pointers; the strings must stay unchanged until it returns.
Exit run(std::vector<std::string> args, const std::vector<std::string>& env)
{
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // `env` is const, so a copy supplies the writable pointers.
    std::vector<std::string> e = env;
    for (std::string& v : e)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    Exit result;
    pid_t pid = 0;
    // Returns an error number, not -1. On failure the defaults stand: ran false, code -1.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid)
        return result;
    result.ran = true;
    result.peak_kb = u.ru_maxrss;
    // A child ended by a signal has no exit code: it gives -1 while ran stays true.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

// The figure `/usr/bin/time -v` prints after `key`, -1 when it is missing.
double time_figure(const std::string& report, const std::string& key)
{
    const std::size_t at = report.rfind(key);
    if (at == std::string::npos)
        return -1;
    const std::string rest = report.substr(at + key.size());
    // Plain figures need no cutting, as atof stops at the end of the number.
    if (key.find("wall clock") == std::string::npos)
        return std::atof(rest.c_str());
    // [h:]m:ss.cc
    double seconds = 0;
    std::size_t start = 0;
    // Cut at the line end, or colons of later report lines would be taken for parts of the time.
    const std::string value = rest.substr(0, rest.find('\n'));
    // Each colon closes a part and multiplies what came before by 60: "1:02:03.50" gives 1, then
    // 62, then 62 * 60 + 3.5 = 3723.5 seconds. "0:05.25" gives 5.25.
    for (std::size_t colon; (colon = value.find(':', start)) != std::string::npos; start = colon + 1)
        seconds = seconds * 60 + std::atof(value.substr(start, colon - start).c_str());
    return seconds * 60 + std::atof(value.substr(start).c_str());
}

} // namespace

TimedPrint timed_print(const std::string& label, const std::vector<std::string>& env,
                       const std::string& report_path, const std::vector<std::string>& limit)
{
    std::vector<std::string> command{"/usr/bin/time", "-v", "-o", report_path};
    // `limit` stands between `time` and the program, so {"timeout", "120"} runs `time ... timeout
    // 120 korvell -Print label` and the measurement spans both. When empty, `time` starts the
    // program directly.
    command.insert(command.end(), limit.begin(), limit.end());
    command.insert(command.end(), {program_path(), "-Print", label});
    const Exit done = run(command, env);
    TimedPrint result;
    result.ran = done.ran;
    result.code = done.code;
    // Read only after run has waited for `time`, which writes the report at its end. An unreadable
    // file gives an empty report, and both figures become -1.
    std::ifstream in(report_path);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    result.seconds = time_figure(report, "Elapsed (wall clock) time (h:mm:ss or m:ss): ");
    result.peak_kb = time_figure(report, "Maximum resident set size (kbytes): ");
    const std::string status = "Command exited with non-zero status ";
    // The line appears only for a non-zero exit; otherwise the code from run stays. "status 1"
    // followed by a line break gives 1.
    if (const std::size_t at = report.rfind(status); at != std::string::npos)
        result.code = std::atoi(report.c_str() + at + status.size());
    return result;
}

} // namespace kv::bench
