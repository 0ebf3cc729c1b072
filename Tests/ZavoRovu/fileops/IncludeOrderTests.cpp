// The application's folders stand in one order, lowest first: a folder includes only
// itself and the folders below it. An include that points up the order fails here,
// named by file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace zavorovu {
namespace {

// Lowest first, as CONTRIBUTING.md lists them with what each holds and may include.
// Folders still to come have their place already, so that their first file lands in the
// right spot.
const std::vector<std::string> folderOrder = {
    "view",        "diagnostics", "store",   "runtime",  "drops",    "docks", "systemdock",
    "reservation", "activation",  "artwork", "strip",    "bar",      "hover", "windows",
    "browser",     "menus",       "editing", "switcher", "settings", "shell",
};

// The entry point stands above every folder.
constexpr const char* entryPoint = "VeskaDock/main.cpp";

// folderOf and the comparison with the entry point treat the name as plain text, so it has to use
// forward slashes and start at the folder below Sources/.
struct SourceFile {
    std::string name;  // rooted at Sources/, e.g. "VeskaDock/store/DockStore.cpp"
    std::string text;
};

// The position in folderOrder, from 0 for view to 19 for shell; a larger number stands higher. An
// unknown folder has no value, and neither has the empty name that folderOf gives for a file
// outside every folder.
std::optional<std::size_t> rank(const std::string& folder) {
    const auto it = std::find(folderOrder.begin(), folderOrder.end(), folder);
    if (it == folderOrder.end()) return std::nullopt;
    return static_cast<std::size_t>(it - folderOrder.begin());
}

// The folder a file of the application stands in; empty for one outside every folder.
std::string folderOf(const std::string& name) {
    const std::string prefix = "VeskaDock/";
    if (!name.starts_with(prefix)) return {};
    // The search starts behind the prefix, at index 10. For VeskaDock/store/DockStore.cpp it finds
    // the slash at 15, and the five characters between are store. VeskaDock/main.cpp has no second
    // slash and gives an empty name.
    const std::size_t slash = name.find('/', prefix.size());
    return slash == std::string::npos ? std::string() : name.substr(prefix.size(), slash - prefix.size());
}

// "<file>:<line>: <why>" for every include of the application's headers that points up
// the order, or that the order cannot place: a file outside the known folders, or a
// header in none of them.
std::vector<std::string> upwardIncludes(const std::vector<SourceFile>& files) {
    // The anchor at the line start keeps out includes that stand in a comment or a string, while
    // blanks around the hash sign are allowed. The group captures the path behind VeskaDock/.
    static const std::regex include(R"(^\s*#\s*include\s*["<]VeskaDock/([^">]*)[">])");
    std::vector<std::string> found;
    for (const SourceFile& file : files) {
        const bool top = file.name == entryPoint;
        const std::string from = folderOf(file.name);
        const std::optional<std::size_t> fromRank = rank(from);
        std::size_t lineNumber = 0;
        std::size_t start = 0;
        // A last line without a newline is read too, and an empty text counts as one empty line
        // before start passes the size.
        while (start <= file.text.size()) {
            // For the last line find returns npos, which is cut to the text size. Uncut, end + 1
            // would wrap to 0 and the loop would begin again at the first line.
            const std::size_t end = std::min(file.text.find('\n', start), file.text.size());
            const std::string line = file.text.substr(start, end - start);
            start = end + 1;
            // Lines are counted before the match is tried, so blank lines and other code count and
            // the first line is number 1.
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string header = match[1].str();
            const std::size_t slash = header.find('/');
            // A header directly below VeskaDock/ has no slash left, so its folder is empty and
            // rank gives no value for it.
            const std::string to = slash == std::string::npos ? std::string() : header.substr(0, slash);
            const std::string place = file.name + ":" + std::to_string(lineNumber) + ": ";
            const std::optional<std::size_t> toRank = rank(to);
            // This test comes before the exemption of the entry point, so main.cpp too is reported
            // for a header that no folder holds. An unknown header is also reported ahead of an
            // unknown folder of the including file.
            if (!toRank) {
                found.push_back(place + "VeskaDock/" + header + " is in no folder of the order");
            } else if (top) {
                continue;
            } else if (!fromRank) {
                found.push_back(place + "the folder of " + file.name + " is not in the order");
            } else if (*toRank > *fromRank) {
                // Equal ranks pass, which is what allows includes within a folder. From store to
                // bar it is 11 > 2, so the include is reported; from bar to store it is not.
                found.push_back(place + from + "/ includes VeskaDock/" + header + ", above it");
            }
        }
    }
    return found;
}

TEST(IncludeOrder, AnIncludeUpTheOrderIsNamedByFileAndLine) {
    const struct {
        const char* what;
        std::vector<SourceFile> files;
        std::vector<std::string> found;
    } cases[] = {
        {"a planted upward include",
         {{"VeskaDock/store/DockStore.cpp",
           "#include \"VeskaDock/store/DockStore.h\"\n\n#include <QObject>\n#include "
           "\"VeskaDock/bar/DockBarView.h\"\n"}},
         {"VeskaDock/store/DockStore.cpp:4: store/ includes VeskaDock/bar/DockBarView.h, above it"}},
        {"one step up, indented and spaced",
         {{"VeskaDock/docks/Panel.h", "namespace a {}\n  #  include \"VeskaDock/systemdock/Lock.h\"\n"}},
         {"VeskaDock/docks/Panel.h:2: docks/ includes VeskaDock/systemdock/Lock.h, above it"}},
        {"angle brackets count as well",
         {{"VeskaDock/view/Geometry.h", "#include <VeskaDock/shell/Application.h>\n"}},
         {"VeskaDock/view/Geometry.h:1: view/ includes VeskaDock/shell/Application.h, above it"}},
        {"each upward include of several files",
         {{"VeskaDock/runtime/A.cpp", "#include \"VeskaDock/docks/B.h\"\n#include \"VeskaDock/store/C.h\"\n"},
          {"VeskaDock/strip/D.cpp", "#include \"VeskaDock/artwork/E.h\"\n#include \"VeskaDock/bar/F.h\"\n"}},
         {"VeskaDock/runtime/A.cpp:1: runtime/ includes VeskaDock/docks/B.h, above it",
          "VeskaDock/strip/D.cpp:2: strip/ includes VeskaDock/bar/F.h, above it"}},
        {"a folder that is not in the order",
         {{"VeskaDock/common/Thing.h", "#include \"VeskaDock/view/ViewGeometry.h\"\n"}},
         {"VeskaDock/common/Thing.h:1: the folder of VeskaDock/common/Thing.h is not in the order"}},
        {"a header in no folder of the order",
         {{"VeskaDock/bar/A.cpp", "#include \"VeskaDock/widgets/B.h\"\n#include \"VeskaDock/Loose.h\"\n"}},
         {"VeskaDock/bar/A.cpp:1: VeskaDock/widgets/B.h is in no folder of the order",
          "VeskaDock/bar/A.cpp:2: VeskaDock/Loose.h is in no folder of the order"}},
        // Down the order, within a folder, and from the entry point.
        {"down and within",
         {{"VeskaDock/bar/DockBarView.cpp",
           "#include \"VeskaDock/bar/DockBarView.h\"\n#include \"VeskaDock/strip/StripModel.h\"\n"
           "#include \"VeskaDock/view/ViewGeometry.h\"\n#include \"VeskaDock/store/DockStore.h\"\n"},
          {"VeskaDock/shell/App.cpp", "#include \"VeskaDock/bar/DockBarView.h\"\n"},
          {"VeskaDock/main.cpp", "#include \"VeskaDock/shell/Application.h\"\n"}},
         {}},
        // Not includes.
        {"comments, texts and other libraries",
         {{"VeskaDock/store/A.cpp",
           "// #include \"VeskaDock/shell/A.h\"\nconst char* t = \"#include "
           "\\\"VeskaDock/shell/A.h\\\"\";\n#include \"Platform/Scheduler.h\"\n"
           "#include \"ZavoRovu/model/DockItem.h\"\n"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists are compared in order: findings come file by file as given, and within a file
        // by line.
        EXPECT_EQ(upwardIncludes(c.files), c.found);
    }
}

std::vector<SourceFile> applicationSources() {
    const std::filesystem::path sources = WHARFLINE_SOURCES_DIR;
    std::vector<SourceFile> files;
    // The iterator throws if the folder does not exist, so a wrong path fails the test that calls
    // this.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources / "VeskaDock")) {
        const auto extension = entry.path().extension();
        // A folder whose name happens to end in .h passes the extension test, so being a regular
        // file is checked as well.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The path is made relative to Sources/ and written with forward slashes, the form that
        // folderOf expects. The extra parentheses around the first iterator keep the expression
        // from being read as a function declaration.
        files.push_back({entry.path().lexically_relative(sources).generic_string(),
                         std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    // A directory is walked in no fixed order; sorting by name lists the findings in the same
    // order on each run.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return files;
}

TEST(IncludeOrder, EveryIncludeOfTheApplicationPointsDownTheOrder) {
    const std::vector<SourceFile> files = applicationSources();
    // Guards against an empty pass: with no files read, upwardIncludes finds nothing and the test
    // would succeed without having checked an include.
    EXPECT_GT(files.size(), 100u);
    // Each finding is a failure of its own that does not stop the loop, so one run shows them all.
    for (const std::string& finding : upwardIncludes(files))
        ADD_FAILURE() << finding
                      << "\n  include only the own folder and those below it (CONTRIBUTING.md); where a lower folder "
                         "must call up, give it an interface or a callback that the higher one installs";
}

// CONTRIBUTING.md writes the order down, one numbered line per folder; it is this order.
TEST(IncludeOrder, TheContributingGuideListsTheSameOrder) {
    // The guide is looked for beside the sources folder. parent_path takes off the last part of
    // the path, so the defined path must not end in a slash, or only the slash would go.
    std::ifstream in(std::filesystem::path(WHARFLINE_SOURCES_DIR).parent_path() / "CONTRIBUTING.md");
    ASSERT_TRUE(in) << "CONTRIBUTING.md beside Sources/";
    // Matches a number, a dot, a space and a lower-case folder name in code quotes that ends in a
    // slash. The captured name lacks the slash, as in folderOrder.
    static const std::regex folderLine(R"(^\d+\. `([a-z]+)/`)");
    std::vector<std::string> listed;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        // The heading has to match exactly to open the section, and the next heading of the same
        // level closes it. A deeper heading has a third hash sign where the blank is expected, so
        // it leaves the section open.
        if (line.starts_with("## ")) inSection = line == "## The application's folders";
        std::smatch match;
        if (inSection && std::regex_search(line, match, folderLine)) listed.push_back(match[1].str());
    }
    // The whole lists are compared, so a folder that is missing, added or moved on either side
    // fails. The numbers written in the guide are not compared, only the order of the lines.
    EXPECT_EQ(listed, folderOrder);
}

}  // namespace
}  // namespace zavorovu
