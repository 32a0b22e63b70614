// Fills a folder with pictures and a palette for trying Pixwright out.
//   usage: pixwright-demo FOLDER

#include "fileio/binary_file.h"
#include "pixwright/img_fixtures.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    const std::string usage = "usage: pixwright-demo FOLDER\n"
                              "Fills FOLDER (made when missing) with\n"
                              "  pictures (*.img) and a palette (map.pal) for trying Pixwright out.\n";
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    // An option is never taken for a folder's name.
    if (argc != 2 || first.empty() || first[0] == '-') {
        if (argc == 2 && !first.empty()) std::fprintf(stderr, "pixwright-demo: unknown option '%s'\n", first.c_str());
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    try {
        wright::pixwright::fixtures::writeDemoFolder(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
