#include "app/program.h"

int main(int argc, char** argv) { return kv::program_entry(argc, argv); }
