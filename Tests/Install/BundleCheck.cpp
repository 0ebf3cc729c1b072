// Checks that an executable installed in the given folder finds its bundle the way the
// application does, and that the bundle's English string table is read.
#include <cstdio>
#include <filesystem>

#include "Platform/Bundle.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s EXECUTABLE_DIRECTORY\n", argv[0]);
        return 2;
    }
    const auto resources = platform::Bundle::findResources(argv[1]);
    if (!resources) {
        std::fprintf(stderr, "no bundle resources found for %s\n", argv[1]);
        return 1;
    }
    const platform::Bundle bundle(*resources, {{"LANGUAGE", "en"}});
    const auto window = bundle.localizedString("窗口");
    if (bundle.localization() != "en" || window != "Window") {
        std::fprintf(stderr, "the English string table of %s was not read\n", resources->c_str());
        return 1;
    }
    if (!bundle.infoString("CFBundleShortVersionString")) {
        std::fprintf(stderr, "the bundle of %s has no version\n", resources->c_str());
        return 1;
    }
    std::printf("%s\n", std::filesystem::canonical(*resources).c_str());
    return 0;
}
