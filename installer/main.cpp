// Korsetup: installs from a package data file, or removes an install with
// "korsetup --uninstall <folder>".
#include "installer/program.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return kv::installer::run_korsetup(arguments);
}
