#include "platform/text/traditional.h"

#include <gtest/gtest.h>

using namespace kv::text;

TEST(Traditional, ConvertsCharactersAndTerms)
{
    ASSERT_TRUE(traditional_conversion_available()) << "OpenCC data (opencc package) missing";
    struct Case {
        const char* simplified;
        const char* traditional;
    } cases[] = {
        {"条码标签", "條碼標籤"},
        {"文件打开失败！", "檔案開啟失敗！"},      // OpenCC's Taiwan phrases
        {"打印预览", "列印預覽"},
        {"工具条", "工具列"},                     // our own term table
        {"撤消(&U)", "復原(&U)"},
        {"序列号设置", "序號設定"},
        {"Windows 标准驱动", "Windows 標準驅動程式"},  // a driver, not a bare "驅動"
        {"Korvell 专用指令模拟驱动", "Korvell 專用指令模擬驅動程式"},
        {"打印驱动", "列印驅動程式"},
        {"驱动:", "驅動程式:"},
        {"Korvell 已经启动，请不要重复运行！", "Korvell 已經啟動，請不要重複執行！"},
        {"ABC 123", "ABC 123"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(to_traditional(c.simplified), c.traditional) << c.simplified;
}

TEST(Traditional, DamagedTextIsLeftAlone)
{
    EXPECT_EQ(to_traditional("条\xCC"), "条\xCC");
}

TEST(Traditional, TermsAloneKeepOtherCharacters)
{
    EXPECT_EQ(replace_traditional_terms("显示工具条"), "显示工具列");
    EXPECT_EQ(replace_traditional_terms("状态条状态栏"), "狀態列狀態列");
}
