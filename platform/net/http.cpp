#include "platform/net/http.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <string_view>

namespace kv::net {
namespace {

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool http_url(const std::string& url)
{
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size())
            return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i])
                return false;
        return true;
    };
    return (starts("http://") || starts("https://")) && url.find_first_of(" \r\n\t") == std::string::npos;
}

struct Sink {
    std::string body;
    std::size_t max_bytes;
    bool overflow = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->max_bytes) {
        sink->overflow = true;
        return 0; // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

struct Easy {
    CURL* handle;
    Easy() : handle(curl_easy_init()) {}
    ~Easy()
    {
        if (handle)
            curl_easy_cleanup(handle);
    }
};

void common_options(CURL* h, const std::string& url, long timeout_ms, long connect_timeout_ms)
{
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Korvell");
}

} // namespace

FetchResult fetch_url(const std::string& url, const FetchOptions& options)
{
    FetchResult result;
    if (!http_url(url)) {
        result.status = FetchStatus::bad_url;
        return result;
    }
    global_init();
    Easy easy;
    if (!easy.handle)
        return result;
    CURL* h = easy.handle;
    Sink sink{{}, options.max_bytes};
    common_options(h, url, options.timeout_ms, options.connect_timeout_ms);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, nullptr); // no decompression bombs
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.http_code);
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
        result.status = FetchStatus::too_large;
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        result.status = FetchStatus::timeout;
    } else if (rc != CURLE_OK) {
        result.status = FetchStatus::failed;
    } else if (result.http_code < 200 || result.http_code >= 300) {
        result.status = FetchStatus::http_error;
    } else {
        result.status = FetchStatus::ok;
        result.body = std::move(sink.body);
    }
    return result;
}

bool url_reachable(const std::string& url, long timeout_ms)
{
    if (!http_url(url))
        return false;
    global_init();
    Easy easy;
    if (!easy.handle)
        return false;
    common_options(easy.handle, url, timeout_ms, timeout_ms);
    curl_easy_setopt(easy.handle, CURLOPT_CONNECT_ONLY, 1L);
    return curl_easy_perform(easy.handle) == CURLE_OK;
}

} // namespace kv::net
