#pragma once
// Small downloads over HTTP(S) with libcurl: bounded in size and in time, so a
// slow or hostile server can neither hang the program nor fill its memory.

#include <cstddef>
#include <string>

namespace kv::net {

enum class FetchStatus {
    ok,         // a 2xx answer, body complete
    bad_url,    // not an http:// or https:// URL
    failed,     // no connection, DNS failure, TLS failure, ...
    timeout,
    too_large,  // the answer is longer than max_bytes
    http_error, // a non-2xx status
};

struct FetchOptions {
    std::size_t max_bytes = 64 * 1024;
    long timeout_ms = 10000;        // whole transfer
    long connect_timeout_ms = 5000;
    int max_redirects = 3;          // to http or https only
};

struct FetchResult {
    FetchStatus status = FetchStatus::failed;
    long http_code = 0;
    std::string body; // empty unless status is ok
};

FetchResult fetch_url(const std::string& url, const FetchOptions& options = {});

// Whether a connection to the URL's host can be made within the timeout.
bool url_reachable(const std::string& url, long timeout_ms = 5000);

} // namespace kv::net
