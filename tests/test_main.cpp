// The main of every test program that has none of its own (a program with its own main
// ends it with kv::testing::run_all_tests() as well).

#include "tests/test_result.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return kv::testing::run_all_tests();
}
