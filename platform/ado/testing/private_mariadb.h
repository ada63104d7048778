#pragma once
// A private MariaDB server for tests: its own data folder made by
// mariadb-install-db in a temporary folder, mariadbd --no-defaults on a socket
// there and on a free 127.0.0.1 port, a bounded wait for it to answer, and a
// user whose password holds ";", "}" and a space. Stopped and removed at the end;
// the system's own server is never touched.

#include <memory>
#include <string>

namespace kv::ado::testing {

class PrivateMariaDb {
public:
    PrivateMariaDb();
    ~PrivateMariaDb();  // stops the server and removes its folder
    PrivateMariaDb(const PrivateMariaDb&) = delete;
    PrivateMariaDb& operator=(const PrivateMariaDb&) = delete;

    // Makes the data folder, starts the server, waits until it answers and adds
    // the database and the user; false with error() telling why.
    bool start(int timeout_ms = 60000);
    void stop();
    bool running() const;

    // Runs statements as the server's administrator, one at a time.
    bool admin_sql(const std::string& sql);

    const std::string& host() const;      // "127.0.0.1"
    int port() const;
    const std::string& socket_path() const;
    const std::string& database() const;  // "kvtest"
    const std::string& user() const;      // "korvell"
    const std::string& password() const;  // holds ";", "}" and a space
    const std::string& folder() const;
    const std::string& error() const;
    std::string log_tail() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A free TCP port on 127.0.0.1 at the moment of asking.
int free_local_port();

} // namespace kv::ado::testing
