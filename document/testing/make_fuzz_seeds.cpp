// Writes the seed corpus of the label reader's fuzz target: labels of the newest
// layout and hand-made files of older versions. Run: make_fuzz_seeds <folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "document/label_format.h"
#include "document/password.h"
#include "document/testing/raw_bytes.h"
#include "document/testing/sample_label.h"

using namespace kv;

static void put(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    LabelContent sample = testing::sample_label();
    put(folder, "sample.kvd", build_label_file(sample, "", sample.header.modified_time));
    put(folder, "empty.kvd", build_label_file(LabelContent{}, "", ""));
    set_password_hash_cost(1, 8192);
    std::string hash = make_password_hash("pw").value_or("");
    put(folder, "password.kvd",
        build_label_file(sample, encode_label_password(Bytes(hash.begin(), hash.end())), ""));
    for (int32_t kind = 1; kind <= 14; ++kind) {
        LabelContent one;
        one.objects.push_back(testing::sample_object(kind));
        one.print_settings = testing::sample_print_settings(kind % 2 == 0, kind % 4 - 1);
        put(folder, "kind" + std::to_string(kind) + ".kvd", build_label_file(one, "", ""));
    }
    for (float version : {1.0f, 1.1f, 1.15f, 1.2f, 1.3f, 1.35f, 1.5f, 1.92f, 2.2f, 2.5f, 2.6f, 2.7f, 3.0f, 3.01f,
                          3.1f, 3.2f, 3.5f, 3.6f, 3.8f, 3.9f, 4.2f, 4.5f, 5.0f, 6.5f, 6.6f, 6.9f, 7.0f}) {
        testing::Raw objects;
        objects.append(testing::raw_entry_head(version, std::string(testing::GBK_WENZI), OBJ_LINE));
        objects.i32(1).i32(2).i32(3).i32(1).i32(0);
        if (version >= 1.3f)
            objects.i32(2);
        if (version >= 1.5f)
            objects.i32(0);
        testing::Raw file = testing::raw_label_file(version, 1, objects, testing::raw_plain_print_settings(version));
        put(folder, "v" + std::to_string(version).substr(0, 4) + ".kvd", file.b);
    }
    return 0;
}
