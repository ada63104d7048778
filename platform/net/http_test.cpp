#include "platform/net/http.h"
#include "platform/net/test_http_server.h"

#include <gtest/gtest.h>

using namespace kv::net;
using kv::net::testing::CannedAnswer;
using kv::net::testing::TestHttpServer;

TEST(FetchUrl, AnswersOfATestServer)
{
    TestHttpServer server;
    server.set("/small", {200, "3436210221\n"});
    server.set("/empty", {200, ""});
    server.set("/huge", {200, std::string(1 << 20, 'x')});
    server.set("/huge-unannounced", {200, std::string(1 << 20, 'x'), 0, true});
    server.set("/slow", {200, "late", 2000});
    server.set("/error", {500, "oops"});
    server.set("/moved", {302, ""});

    FetchOptions small;
    small.max_bytes = 256;
    small.timeout_ms = 400;

    struct Case {
        const char* path;
        FetchStatus status;
        const char* body;
    } cases[] = {
        {"/small", FetchStatus::ok, "3436210221\n"},
        {"/empty", FetchStatus::ok, ""},
        {"/huge", FetchStatus::too_large, ""},
        {"/huge-unannounced", FetchStatus::too_large, ""},
        {"/error", FetchStatus::http_error, ""},
        {"/missing", FetchStatus::http_error, ""},
        {"/slow", FetchStatus::timeout, ""}, // last: the server serves one at a time
    };
    for (const Case& c : cases) {
        FetchResult r = fetch_url(server.url(c.path), small);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        if (c.status == FetchStatus::http_error) {
            EXPECT_GE(r.http_code, 400) << c.path;
        }
    }
}

TEST(FetchUrl, RefusesOtherSchemesAndClosedPorts)
{
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "http://127.0.0.1/a b", "gopher://x"})
        EXPECT_EQ(fetch_url(url).status, FetchStatus::bad_url) << url;
    std::string closed;
    {
        TestHttpServer gone;
        closed = gone.url("/x");
    }
    FetchOptions quick;
    quick.timeout_ms = 1000;
    EXPECT_EQ(fetch_url(closed, quick).status, FetchStatus::failed);
    EXPECT_FALSE(url_reachable(closed, 1000));
    TestHttpServer server;
    EXPECT_TRUE(url_reachable(server.url("/"), 1000));
    EXPECT_FALSE(url_reachable("file:///", 1000));
}
