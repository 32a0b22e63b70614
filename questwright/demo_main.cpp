// Fills a folder with generated quest files for trying Questwright out.
//   usage: questwright-demo FOLDER

#include "questwright/fixtures/quest_fixtures.h"

#include <cstdio>
#include <exception>
#include <string>
#include <filesystem>

int main(int argc, char** argv) {
    const std::string usage = "usage: questwright-demo FOLDER\n"
                              "Fills FOLDER (made when missing) with\n"
                              "  generated quest files (*.QRC) for trying Questwright out.\n";
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    // An option is never taken for a folder's name.
    if (argc != 2 || first.empty() || first[0] == '-') {
        if (argc == 2 && !first.empty()) std::fprintf(stderr, "questwright-demo: unknown option '%s'\n", first.c_str());
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        wright::questwright::fixtures::writeDemoFolder(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "questwright-demo: %s\n", error.what());
        return 1;
    }
    return 0;
}
