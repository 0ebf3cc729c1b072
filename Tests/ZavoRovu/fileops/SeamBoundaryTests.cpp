// The file system and the clocks are reached through their seams only: a raw call
// anywhere else in the product's sources fails this test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace zavorovu {
namespace {

// The files that implement a seam, each with what it stands for, and files whose calls
// are still to be moved behind one.
const std::map<std::string, std::string> allowed = {
    {"ZavoRovu/fileops/FileSystem.cpp", "the Linux file system behind FileSystem"},
    {"ZavoRovu/fileops/VolumeIdentifier.cpp", "the volume identifiers behind VolumeIdentifier"},
    {"VeskaDock/store/BackupClock.cpp", "the wall clock behind BackupClock"},
    {"VeskaDock/shell/FocusFileWatch.cpp", "the folder watch behind the Focus filter monitor"},
    {"VeskaDock/shell/Relaunch.cpp", "the relaunch helper, a process of its own that no seam reaches"},
    {"VeskaDock/drops/QtFolderChanges.cpp", "the folder watch behind the Trash item's full picture"},
    {"VeskaDock/shell/DiagnosticsReport.cpp", "the system's os-release, which the report names the version from"},
    {"VeskaDock/store/ModuleHttpClient.cpp", "the network module's file, found before the loader opens it by path"},
    {"VeskaDock/store/ModuleHttpClient.h", "the places the network module is looked for"},
    // Not yet behind the seam: std::filesystem::path splits a dropped item's name.
    {"VeskaDock/store/DockStoreEdits.cpp", "not yet behind the seam"},
};

// Calls that reach the file system or a clock without a seam. Member calls
// (`fs.open(`, `FolderMove::rename(`) and declarations of members with those names are
// not raw calls; names no member has are caught unqualified too.
const std::regex& rawCall() {
    // The first group takes names qualified with a bare ::, the second those without
    // qualification; open, rename and stat are missing from the second because members carry these
    // names too. This regex syntax has no lookbehind, so the character before the call is consumed
    // as part of the match and rawCallsIn has to strip it. The \b around the Qt names keeps
    // QFileDialog from matching QFile.
    static const std::regex pattern(
        R"((^|[^\w:>.])::(open|openat|creat|unlink|unlinkat|rename|renameat|renameat2|realpath|mkdir|mkdirat|rmdir|)"
        R"(stat|lstat|fstat|fstatat|statx|statfs|fstatfs|opendir|fdopendir|readdir|closedir|access|faccessat|chmod|)"
        R"(fchmod|chown|fchown|lchown|symlink|symlinkat|readlink|readlinkat|link|linkat|truncate|ftruncate|fsync|)"
        R"(fdatasync|flock|utimensat|futimens|utime|getcwd|chdir|mkfifo|mkfifoat|copy_file_range|getxattr|setxattr|)"
        R"(listxattr|fgetxattr|fsetxattr|flistxattr|time|gettimeofday|clock_gettime)\s*\()"
        R"(|(^|[^\w:>.])(fopen|freopen|realpath|opendir|fdopendir|getcwd|mkstemp|mkdtemp|tmpfile|openat|unlinkat|)"
        R"(mkdirat|renameat2?|statx|lstat|fstatat|readlinkat|symlinkat|linkat|utimensat|futimens|clock_gettime|)"
        R"(gettimeofday)\s*\()"
        R"(|\btime\s*\(\s*(nullptr|NULL|0)\s*\))"
        R"(|\bstd::(rename|fopen|tmpfile|time)\s*\()"
        R"(|\bstd::filesystem\b|\bstd::(i|o)?fstream\b)"
        R"(|\b(system_clock|steady_clock|high_resolution_clock)::now\b)"
        R"(|\bQDateTime::current\w*|\bQDate::currentDate\b|\bQTime::currentTime\b|\bQElapsedTimer\b|\bQTimer\b)"
        R"(|\bQ(File|FileInfo|Dir|SaveFile|TemporaryFile|TemporaryDir|StandardPaths|LockFile|FileSystemWatcher|)"
        R"(DirIterator)\b)");
    // sregex_iterator keeps a pointer to its regex, so the pattern must outlive the iteration;
    // being static, it is also compiled only once.
    return pattern;
}

// The source with comments and the insides of string and character literals blanked
// out, line breaks kept, so that only code is matched and lines keep their numbers.
std::string codeOnly(const std::string& source) {
    // Characters are replaced in place and never removed, so an offset in the result is the same
    // offset in the source.
    std::string code = source;
    // One state per kind of text, since each ends differently: a line comment at the line break, a
    // block comment at its closing pair, a raw string only at its own delimiter.
    enum class State { code, line, block, text, character, raw } state = State::code;
    std::string rawEnd;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // The zero byte stands in at the end of the source, so looking ahead never reads past it.
        const char next = i + 1 < code.size() ? code[i + 1] : '\0';
        const auto blank = [&](std::size_t at) {
            if (code[at] != '\n') code[at] = ' ';
        };
        switch (state) {
            case State::code:
                if (c == '/' && next == '/') {
                    // Only the first slash is blanked here; the second is blanked on the next
                    // turn, in the line state.
                    state = State::line;
                    blank(i);
                } else if (c == '/' && next == '*') {
                    state = State::block;
                    blank(i);
                } else if (c == 'R' && next == '"' &&
                           (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
                    // The delimiter between the quote and the parenthesis is part of the end mark:
                    // R"x( is closed by )x" and by nothing shorter. Scanning goes on after the
                    // parenthesis.
                    const std::size_t open = code.find('(', i + 2);
                    rawEnd = ")" + code.substr(i + 2, open - (i + 2)) + "\"";
                    state = State::raw;
                    i = open;
                } else if (c == '"') {
                    // The quotes themselves stay in the code; only what lies between them is
                    // blanked.
                    state = State::text;
                } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])))) {
                    state = State::character;
                }
                break;
            case State::line:
                if (c == '\n')
                    state = State::code;
                else
                    blank(i);
                break;
            case State::block:
                if (c == '*' && next == '/') {
                    blank(i);
                    blank(i + 1);
                    // Steps over the slash, which could otherwise open a new comment together with
                    // the character after it.
                    ++i;
                    state = State::code;
                } else {
                    blank(i);
                }
                break;
            case State::text:
            case State::character:
                // The escaped character is consumed with its backslash, so \" does not end the
                // text. The bounds check covers a source that ends in a backslash.
                if (c == '\\') {
                    blank(i);
                    if (i + 1 < code.size()) blank(++i);
                } else if ((state == State::text && c == '"') || (state == State::character && c == '\'') ||
                           c == '\n') {
                    // A line break ends the literal too, so a stray quote cannot blank the lines
                    // that follow.
                    state = State::code;
                } else {
                    blank(i);
                }
                break;
            case State::raw:
                if (code.compare(i, rawEnd.size(), rawEnd) == 0) {
                    // Stops on the last character of the end mark, and the loop's own increment
                    // moves past it. Line breaks inside a raw string do not end it.
                    i += rawEnd.size() - 1;
                    state = State::code;
                } else {
                    blank(i);
                }
                break;
        }
    }
    return code;
}

// "<line>: <call>" for every raw call in the source.
std::vector<std::string> rawCallsIn(const std::string& source) {
    // The added line break gives a call at the very start a character before it, and makes the
    // count of line breaks up to a call equal to its line number, counted from 1.
    const std::string code = "\n" + codeOnly(source);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), rawCall()); it != std::sregex_iterator(); ++it) {
        // A match may begin with the character before the call.
        std::string text = it->str();
        // std::isalnum is undefined for negative values, which a plain char can hold for bytes
        // above 7F.
        const unsigned char first = static_cast<unsigned char>(text.front());
        // The pattern never consumes a word character or a colon before a call, so a match that
        // begins with one begins with the call itself. For "(::unlinkat(" the first character is
        // dropped.
        const std::size_t skip = std::isalnum(first) || first == '_' || first == ':' ? 0 : 1;
        const auto line = std::count(code.begin(), code.begin() + it->position() + skip, '\n');
        found.push_back(std::to_string(line) + ": " + text.substr(skip));
    }
    return found;
}

// The rows with an empty list matter as much as the others: they guard against reporting seam
// calls, declarations, comments and texts.
TEST(SeamBoundary, TheScanFindsRawCallsInCodeOnly) {
    const struct {
        const char* source;
        std::vector<std::string> found;
    } cases[] = {
        {"int fd = ::open(path, O_RDONLY);", {"1: ::open("}},
        {"if (::realpath(p, nullptr) == nullptr) fail();", {"1: ::realpath("}},
        {"a();\nb(::unlinkat(d, n, 0));", {"2: ::unlinkat("}},
        {"char* r = realpath(p, nullptr);", {"1: realpath("}},
        {"FILE* f = fopen(p, \"r\");", {"1: fopen("}},
        {"std::filesystem::exists(p);", {"1: std::filesystem"}},
        {"namespace fs = std::filesystem;", {"1: std::filesystem"}},
        {"std::ifstream in(path);", {"1: std::ifstream"}},
        {"const auto t = std::chrono::system_clock::now();", {"1: system_clock::now"}},
        {"auto s = steady_clock::now();", {"1: steady_clock::now"}},
        {"clock_gettime(CLOCK_MONOTONIC, &now);", {"1: clock_gettime("}},
        {"const auto t = ::time(nullptr);", {"1: ::time("}},
        {"const auto t = time(nullptr);", {"1: time(nullptr)"}},
        {"QFile file(path);", {"1: QFile"}},
        {"QDateTime::currentDateTimeUtc();", {"1: QDateTime::currentDateTimeUtc"}},
        // Through a seam, or only a name.
        {"fs.open(AT_FDCWD, path, O_RDONLY);", {}},
        {"fileSystem_->rename(a, b);", {}},
        {"FolderMove::rename(from, to, a, b, context);", {}},
        {"virtual int open(int directory, const std::string& path) = 0;", {}},
        {"static int rename(const std::string& from);", {}},
        {"std::string realPath(const std::string& path) override;", {}},
        {"QFileDialog dialog; QFileSystemModel::FilePathRole;", {}},
        {"std::time_t stamp = 0; std::chrono::steady_clock::time_point start;", {}},
        {"const auto found = std::remove(names.begin(), names.end(), name);", {}},
        // Comments and texts are not code.
        {"// ::open( in a comment\n/* std::filesystem:: */ x();", {}},
        {"const char* text = \"::rename( and std::filesystem\"; y();", {}},
        {"const char* text = R\"(::unlink( \")\"; z();", {}},
        {"const char c = '\"'; ::stat(p, &s);", {"1: ::stat("}},
        {"const auto big = 1'000'000; ::lstat(p, &s);", {"1: ::lstat("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Compares the whole list, so an extra match, a wrong line or a different spelling fails
        // as well.
        EXPECT_EQ(rawCallsIn(c.source), c.found);
    }
}

TEST(SeamBoundary, NoRawFileSystemOrClockCallOutsideTheSeamImplementations) {
    // Must name the directory that holds both library folders, since the names in the allowed list
    // are relative to it.
    const std::filesystem::path sources = WHARFLINE_SOURCES_DIR;
    std::vector<std::string> violations;
    // A listed file that the scan never meets gets no entry here, and operator[] then yields false
    // in the last loop, so a renamed or deleted file must leave the list too.
    std::map<std::string, bool> allowedUsed;
    std::size_t scanned = 0;
    for (const char* library : {"ZavoRovu", "VeskaDock"}) {
        // Stops the test with the path in the message; the iterator below would throw on a missing
        // directory.
        ASSERT_TRUE(std::filesystem::is_directory(sources / library)) << (sources / library);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sources / library)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            // The generic form uses forward slashes, as the keys of the allowed list do.
            const std::string name = entry.path().lexically_relative(sources).generic_string();
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ++scanned;
            const auto found = rawCallsIn(source);
            if (allowed.contains(name)) {
                // Allowed files are scanned as well, but only to learn whether they still need
                // their place on the list.
                allowedUsed[name] = !found.empty();
                continue;
            }
            // The call already starts with its line number, so an entry reads as the file name
            // followed by ":12: fopen(".
            for (const auto& call : found) violations.push_back(name + ":" + call);
        }
    }
    // An almost empty tree would give no violations and pass, so a minimum number of scanned files
    // is required.
    EXPECT_GT(scanned, 100u);
    EXPECT_EQ(violations, std::vector<std::string>{})
        << "go through the FileSystem seam or the injected clock, or name a new seam implementation";
    // A listed file that makes no such call any more leaves the list.
    for (const auto& [name, reason] : allowed)
        EXPECT_TRUE(allowedUsed[name]) << name << " (" << reason << ") is listed but makes no raw call";
}

}  // namespace
}  // namespace zavorovu
