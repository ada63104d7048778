/*
 * Points the ODBC driver manager at a temporary folder for as long as the object lives. The
 * constructor finds the installed drivers, writes their registrations, saves the three environment
 * variables and only then replaces them; the destructor puts them back and deletes the folder. An
 * early failure leaves the environment as it was, with nothing saved to restore. The environment
 * belongs to the whole process, so two such objects must be destroyed in reverse order of their
 * making.
 */
#include "platform/ado/testing/private_odbc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kv::ado::testing {

namespace {

std::string find_library(const std::vector<std::string>& names)
{
    namespace fs = std::filesystem;
    const char* dirs[] = {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                          "/usr/lib/x86_64-linux-gnu",      "/usr/lib/aarch64-linux-gnu",
                          "/usr/lib64",                     "/usr/lib/odbc",
                          "/usr/lib",                       "/usr/local/lib"};
    // Earlier folders win, so a driver in an odbc subfolder is preferred to one in its parent.
    // Empty when none is found.
    for (const char* d : dirs)
        for (const auto& n : names) {
            std::error_code ec;
            const fs::path p = fs::path(d) / n;
            if (fs::exists(p, ec))
                return p.string();
        }
    return {};
}

} // namespace

PrivateOdbc::PrivateOdbc()
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kvodbc-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        error_ = "cannot make a temporary folder";
        return;
    }
    folder_ = tmpl;
    sqlite_lib_ = find_library({"libsqlite3odbc.so"});
    mariadb_lib_ = find_library({"libmaodbc.so"});
    const std::string tds = find_library({"libtdsodbc.so"});
    // One of the two drivers is enough; FreeTDS alone is not.
    if (sqlite_lib_.empty() && mariadb_lib_.empty()) {
        error_ = "neither libsqliteodbc nor odbc-mariadb is installed";
        return;
    }
    std::ofstream ini(folder_ + "/odbcinst.ini");
    // A driver that was not found gets no section, so its name stays unknown to the driver
    // manager.
    auto add = [&](const std::string& name, const std::string& lib) {
        if (!lib.empty())
            ini << "[" << name << "]\nDescription=" << name << "\nDriver=" << lib << "\nUsageCount=1\n\n";
    };
    add("SQLite3 ODBC Driver", sqlite_lib_);
    add("SQLite3", sqlite_lib_);
    add("sql server", sqlite_lib_);
    add("IBM DB2 ODBC DRIVER", sqlite_lib_);
    add("Oracle", sqlite_lib_);
    add("MariaDB Unicode", mariadb_lib_);
    add("MySQL ODBC 8.0 Unicode Driver", mariadb_lib_);
    add("FreeTDS", tds);
    ini.close();
    // An empty file, so no data sources of the user's own settings are seen.
    std::ofstream(folder_ + "/odbc.ini").close();
    for (const char* var : {"ODBCSYSINI", "ODBCINSTINI", "ODBCINI"}) {
        const char* old = std::getenv(var);
        // An unset variable is kept apart from one set to an empty string, since the destructor
        // must unset the first and restore the second.
        saved_.emplace_back(var, old ? old : "\x01");
    }
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
    ::setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
    // The stream keeps any failure from opening, writing or closing, so one test after close
    // covers all three.
    ok_ = bool(ini);
    if (!ok_)
        error_ = "cannot write " + folder_ + "/odbcinst.ini";
}

PrivateOdbc::~PrivateOdbc()
{
    for (const auto& [var, old] : saved_) {
        if (old == "\x01")
            ::unsetenv(var.c_str());
        else
            ::setenv(var.c_str(), old.c_str(), 1);
    }
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

} // namespace kv::ado::testing
