#include "app/program_password.h"

#include "app/settings.h"
#include "platform/edb/table_file.h"
#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kv;

namespace {

class ProgramPasswordTest : public ::testing::Test {
protected:
    fs::path root, program, data;
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "kvpassword-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        program = root / "program";
        data = root / "data";
        fs::create_directories(program);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        set_program_folder(program.string());
    }
    void TearDown() override
    {
        set_folder_probe(nullptr);
        set_program_folder("");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::permissions(program, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    std::string store_bytes() const
    {
        return profile::read_file_bounded(program_password_store_path(), 1 << 20).value_or("");
    }
    void write_store(const std::string& hash)
    {
        edb::Table t;
        t.fields = {"name", "hash"};
        t.add_record({"program", hash});
        ASSERT_EQ(edb::write_table(program_password_store_path(), t), edb::Error::none);
    }
};

} // namespace

TEST_F(ProgramPasswordTest, NoStoreMeansNoLock)
{
    EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    EXPECT_FALSE(program_password_required());
    EXPECT_FALSE(check_program_password(""));
    EXPECT_FALSE(check_program_password("anything"));
    EXPECT_TRUE(remove_program_password());
    EXPECT_FALSE(fs::exists(program / kProgramPasswordStore));
}

TEST_F(ProgramPasswordTest, StoredAsASaltedHashOnly)
{
    const std::string password = "标签Lock-2024";
    ASSERT_TRUE(set_program_password(password));
    EXPECT_EQ(program_password_store_path(), (program / kProgramPasswordStore).string());
    const std::string first = store_bytes();
    EXPECT_EQ(first.find(password), std::string::npos);
    EXPECT_EQ(first.find("Lock-2024"), std::string::npos);
    EXPECT_NE(first.find("$argon2id$"), std::string::npos);
    EXPECT_EQ(program_password_state(), ProgramPasswordState::set);

    struct Case {
        std::string attempt;
        bool ok;
    } cases[] = {{password, true}, {"标签lock-2024", false}, {"", false}, {password + " ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(check_program_password(c.attempt), c.ok) << c.attempt;

    // The same password again gets a new salt.
    ASSERT_TRUE(set_program_password(password));
    EXPECT_NE(store_bytes(), first);
    EXPECT_TRUE(check_program_password(password));
}

TEST_F(ProgramPasswordTest, EmptyPasswordRemovesTheLock)
{
    ASSERT_TRUE(set_program_password("x1"));
    ASSERT_TRUE(set_program_password(""));
    EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    EXPECT_FALSE(check_program_password(""));
    EXPECT_FALSE(check_program_password("x1"));
}

TEST_F(ProgramPasswordTest, TooLongPasswordsAreRefused)
{
    ASSERT_TRUE(set_program_password("old"));
    EXPECT_FALSE(set_program_password(std::string(kMaxProgramPasswordLength + 1, 'a')));
    EXPECT_TRUE(check_program_password("old"));
    EXPECT_FALSE(check_program_password(std::string(kMaxProgramPasswordLength + 1, 'a')));
}

TEST_F(ProgramPasswordTest, UnreadableStoresKeepTheLock)
{
    struct Case {
        const char* what;
        std::string hash; // empty: write garbage instead of a table
    } cases[] = {
        {"garbage file", ""},
        {"password in the clear", "1234"},
        {"foreign hash", "$2y$10$abcdefghijklmnopqrstuv"},
    };
    for (const Case& c : cases) {
        if (c.hash.empty())
            std::ofstream(program_password_store_path(), std::ios::binary) << "not a table";
        else
            write_store(c.hash);
        EXPECT_EQ(program_password_state(), ProgramPasswordState::damaged) << c.what;
        EXPECT_TRUE(program_password_required()) << c.what;
        EXPECT_FALSE(check_program_password("1234")) << c.what;
        EXPECT_FALSE(check_program_password("not a table")) << c.what;
    }
    // Setting a new password replaces the damaged store.
    ASSERT_TRUE(set_program_password("fresh"));
    EXPECT_TRUE(check_program_password("fresh"));
}

TEST_F(ProgramPasswordTest, ReadOnlyProgramFolderUsesTheDataFolder)
{
    ASSERT_TRUE(set_program_password("shipped"));
    const std::string shipped = store_bytes();
    if (::geteuid() == 0)
        set_folder_probe([](const std::string&) { return false; });
    else
        fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_EQ(program_password_store_path(), (data / "korvell" / kProgramPasswordStore).string());
    EXPECT_TRUE(check_program_password("shipped")); // seeded from the program folder
    ASSERT_TRUE(set_program_password("mine"));
    EXPECT_TRUE(check_program_password("mine"));
    ASSERT_TRUE(remove_program_password());
    // Removing does not bring the program folder's lock back.
    EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    EXPECT_EQ(profile::read_file_bounded((program / kProgramPasswordStore).string(), 1 << 20).value_or(""), shipped);
}
