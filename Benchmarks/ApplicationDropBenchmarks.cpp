#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "VeskaDock/drops/DockApplicationDrop.h"

namespace {

using namespace veskadock;

// An entry that lists 200 types, the text type the files have last, and takes files.
DockApplicationDrop::Application manyTypes() {
    platform::x11::DesktopEntry entry;
    entry.name = "Viewer";
    entry.exec = "viewer %F";
    for (int i = 0; i < 199; ++i) entry.mimeTypes.push_back("application/x-wharfline-type-" + std::to_string(i));
    entry.mimeTypes.push_back("text/plain");
    return {"/usr/share/applications/viewer.desktop", entry};
}

}  // namespace

// Whether an application takes a drag of 128 text files, as the bar asks on every motion
// of the drag over its icon: under a millisecond.
static void BM_ApplicationAccepts128Files(benchmark::State& state) {
    QTemporaryDir directory;
    std::vector<std::string> files;
    for (int i = 0; i < 128; ++i) {
        files.push_back(directory.path().toStdString() + "/notes " + std::to_string(i) + ".txt");
        std::ofstream(files.back()) << "agenda\n";
    }
    const DockApplicationDrop::Application application = manyTypes();
    for (auto _ : state) {
        bool accepted = DockApplicationDrop::accepts(application, files);
        benchmark::DoNotOptimize(accepted);
    }
    if (!DockApplicationDrop::accepts(application, files)) state.SkipWithError("the files were not taken");
}
BENCHMARK(BM_ApplicationAccepts128Files)->Unit(benchmark::kMicrosecond);
