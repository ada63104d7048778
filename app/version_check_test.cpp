#include "app/version_check.h"

#include "platform/net/test_http_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace kv;
using kv::net::testing::CannedAnswer;
using kv::net::testing::TestHttpServer;

namespace {

// "123456789" is the CRC32 check string: 0xCBF43926 = 3421780262.
class VersionCheckTest : public ::testing::Test {
protected:
    std::string program = (fs::temp_directory_path() / ("kvprogram-" + std::to_string(::getpid()))).string();
    void SetUp() override { std::ofstream(program, std::ios::binary) << "123456789"; }
    void TearDown() override { fs::remove(program); }
};

} // namespace

TEST_F(VersionCheckTest, Crc32OfTheProgramFile)
{
    EXPECT_EQ(file_crc32(program), 0xCBF43926u);
    EXPECT_FALSE(file_crc32(program + ".missing").has_value());
    EXPECT_TRUE(file_crc32(program_file_path()).has_value());
}

TEST(VersionAnswerText, ThreeFixedMessages)
{
    EXPECT_STREQ(version_answer_text(VersionAnswer::new_version), "您好，程序已经有了新版本，请到官网下载升级！");
    EXPECT_STREQ(version_answer_text(VersionAnswer::up_to_date), "您使用的已经是最新版本！");
    EXPECT_STREQ(version_answer_text(VersionAnswer::no_network), "无法连接网络，请检查网络是否正常连接！");
}

TEST(VersionAnswerParse, Forms)
{
    const std::uint32_t crc = 0xCBF43926u;
    struct Case {
        const char* answer;
        std::optional<bool> matches;
    } cases[] = {
        {"3421780262", true},
        {"3421780262\r\n", true},
        {"  0xCBF43926 ", true},
        {"cbf43926", true},
        {"\xEF\xBB\xBF" "CBF43926\n", true},
        {"12345678", false},
        {"3421780263", false},
        {"0x0", false},
        {"", std::nullopt},
        {"<html>not found</html>", std::nullopt},
        {"99999999999", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_answer_matches(c.answer, crc), c.matches) << c.answer;
    // Eight bare digits may be either reading.
    EXPECT_EQ(version_answer_matches("12345678", 0x12345678u), true);
    EXPECT_EQ(version_answer_matches("12345678", 12345678u), true);
}

TEST(VersionFileUrl, LanguagePlaceholder)
{
    EXPECT_EQ(version_file_url("http://h/v{lang}.txt", 2), "http://h/v2.txt");
    EXPECT_EQ(version_file_url("http://h/{lang}/{lang}.txt", 0), "http://h/0/0.txt");
    EXPECT_EQ(version_file_url("http://h/v.txt", 1), "http://h/v.txt");
    EXPECT_EQ(version_file_url("", 1), "");
}

TEST_F(VersionCheckTest, ThreeAnswersFromATestServer)
{
    TestHttpServer server;
    server.set("/v2.txt", {200, "3421780262\r\n"});
    server.set("/v0.txt", {200, "0x11111111"});
    server.set("/huge.txt", {200, std::string(10 << 20, '1')});
    server.set("/html.txt", {200, "<html>moved</html>"});
    server.set("/slow.txt", {200, "3421780262", 3000});
    const std::string endpoint = server.url("/v{lang}.txt");

    EXPECT_EQ(check_program_version(endpoint, 2, program, 2000), VersionAnswer::up_to_date);
    EXPECT_EQ(server.last_path(), "/v2.txt");
    EXPECT_EQ(check_program_version(endpoint, 0, program, 2000), VersionAnswer::new_version);
    struct Case {
        std::string endpoint;
        const char* why;
    } no_network[] = {
        {server.url("/v1.txt"), "404"},
        {server.url("/huge.txt"), "huge answer"},
        {server.url("/html.txt"), "not a number"},
        {"", "no endpoint set"},
        {"file:///etc/hostname", "not http"},
        {server.url("/slow.txt"), "timeout"}, // last: the server answers one at a time
    };
    for (const Case& c : no_network)
        EXPECT_EQ(check_program_version(c.endpoint, 2, program, 500), VersionAnswer::no_network) << c.why;
    EXPECT_EQ(check_program_version(endpoint, 2, program + ".missing", 500), VersionAnswer::no_network);
}
