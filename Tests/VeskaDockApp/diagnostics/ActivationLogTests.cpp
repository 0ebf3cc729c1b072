/*
 * Runs the activation log on a hand-moved clock and sends lines to a journal socket bound inside
 * the test. The fixture hands the log its scheduler, its time and its system sink, so a recorded
 * line shows up in a vector at once and in activation.log only after the scheduler advances or the
 * log is flushed. The journal tests give writeTo a socket path and the write end of a pipe as the
 * fallback, then read from both to see where the line went.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/diagnostics/ActivationLog.h"
#include "VeskaDock/diagnostics/SystemJournal.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

// 2025-03-01T09:15:42Z.
constexpr double start = 762'513'342;

// Owns what the log's callbacks capture through this, so a log made here must not outlive the
// fixture; as a local of the test body it is destroyed first.
struct ActivationLogTest : ::testing::Test {
    ActivationLog make(bool silent) {
        // The clock gives seconds since 2001-01-01 UTC: 762,513,342 is 8,825 days and 33,342
        // seconds, and 33,342 seconds are 09:15:42. Scheduler uptime is added, so advancing the
        // scheduler moves the stamps too.
        return ActivationLog({scheduler,
                              zavorovu::StorageFiles(zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system()),
                              [this] { return start + scheduler.uptime(); }, silent,
                              [this](const std::string& line) { system.push_back(line); }});
    }
    // A file that does not exist reads as empty text, so comparing with "" holds for a missing
    // file as well as an empty one.
    std::string file() const {
        std::ifstream in(folder + "/activation.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must stay ahead of folder, whose initializer takes its path. Its destructor removes the
    // directory with everything written there.
    QTemporaryDir temporary;
    // No test creates this subfolder, so the log has to make it before it can write.
    std::string folder = temporary.path().toStdString() + "/Diagnostics";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<std::string> system;
};

TEST_F(ActivationLogTest, EachLineReachesTheSystemAtOnceAndTheFileInOneBatch) {
    ActivationLog log = make(false);
    log.setDirectory(folder);
    const auto record = log.recorder();
    record(ActivationLogMessage::launchDisplay(std::nullopt));
    scheduler.advance(0.25);
    // The last argument counts tenths of a second: 3 is written as 300ms, and 80 in the catalogue
    // test as 8000ms.
    record(ActivationLogMessage::launchWindow(41, true, 3));
    record(ActivationLogMessage::completed(41, "performed", [] { return true; }));
    EXPECT_EQ(system, (std::vector<std::string>{"launch display=-", "launch window pid=41 appeared=true after=300ms",
                                                "completed pid=41 result=performed active=true"}));
    // Only 0.25 s have passed since the first line, so the batch is still held back; the next 0.25
    // s complete the half second that brings it out. The three stamps agree because the clock
    // moved by less than a second.
    EXPECT_EQ(file(), "");
    scheduler.advance(0.25);
    EXPECT_EQ(file(),
              "2025-03-01T09:15:42Z launch display=-\n"
              "2025-03-01T09:15:42Z launch window pid=41 appeared=true after=300ms\n"
              "2025-03-01T09:15:42Z completed pid=41 result=performed active=true\n");
}

TEST_F(ActivationLogTest, ABackgroundTestAsksForNothingAndWritesNothing) {
    ActivationLog log = make(true);
    log.setDirectory(folder);
    int asked = 0;
    // The callback counts its own calls, so asked stays 0 only if the silent log never evaluates
    // it.
    log.record(ActivationLogMessage::completed(7, "suppressed", [&asked] { return ++asked > 0; }));
    // Both ways to the file are tried before the checks: time passing beyond the batch delay, then
    // an explicit flush.
    scheduler.advance(1);
    log.flush();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(system.empty());
    EXPECT_EQ(file(), "");
}

TEST_F(ActivationLogTest, FlushAtQuitKeepsTheLastLines) {
    ActivationLog log = make(false);
    log.setDirectory(folder);
    log.record(ActivationLogMessage::quitEnd(false));
    // The scheduler has not moved since the record, so this call alone brings the line to the
    // file.
    log.flush();
    EXPECT_EQ(file(), "2025-03-01T09:15:42Z quit-end remaining=false\n");
}

TEST(ActivationLogMessage, TheCatalogueWritesItsHoles) {
    using M = ActivationLogMessage;
    // The decimals pin down the rounding. 1.625 and 12.25 are exact in binary, so these ties go to
    // the even digit, 1.62 and 12.2, while 0.005 is stored slightly above its decimal value and
    // becomes 0.01.
    const std::pair<M, const char*> cases[] = {
        {M::nativePrimary(zavorovu::ItemKind::folderStack), "native-primary kind=folderStack"},
        {M::received(zavorovu::ItemKind::app, true, 131072),
         "version=0.3.187 received kind=app editing=true modifiers=131072"},
        {M::launchFailed(std::nullopt), "launch failed error=-"},
        {M::launchFailed(-10810), "launch failed error=-10810"},
        {M::launchWindow(9, false, 80), "launch window pid=9 appeared=false after=8000ms"},
        {M::quitMagnification(5, 1.0, 1.625, std::nullopt, false),
         "quit-magnification pid=5 icon=1.00 max=1.62 pointer=none animating=no"},
        {M::quitMagnification(5, 0.005, 2, 12.25, true),
         "quit-magnification pid=5 icon=0.01 max=2.00 pointer=12.2 animating=yes"},
        {M::dockSecondaryDown({10, 20.5}, ""), "dock-secondary-down at={10, 20.5} hit=none"},
        {M::snapshotWindowsRead(0, 129), "snapshot windows-read ax=0 count=129"},
        {M::placement("global space notification spaceChanged=true"),
         "placement global space notification spaceChanged=true"},
    };
    for (const auto& [message, text] : cases) EXPECT_EQ(message.text(), text);
}

// Without a journal listening (no socket, or something else at its path) the line goes to
// the fallback, on one line, instead of being dropped.
TEST(SystemJournal, WithoutAJournalSocketTheLineGoesToTheFallback) {
    QTemporaryDir temporary;
    const std::string plain = temporary.path().toStdString() + "/plain";
    std::ofstream(plain) << "not a socket";
    for (const std::string& socket : {temporary.path().toStdString() + "/missing", plain}) {
        std::array<int, 2> pipe{};
        // Non-blocking, so that an empty pipe makes the read below fail at once instead of hanging
        // the test.
        ASSERT_EQ(::pipe2(pipe.data(), O_NONBLOCK), 0);
        SystemJournal::writeTo("quit-end\nremaining=true", {socket, pipe[1]});
        std::array<char, 256> read{};
        const ssize_t got = ::read(pipe[0], read.data(), read.size());
        ::close(pipe[0]);
        ::close(pipe[1]);
        // Both ends are closed by now, because a failed ASSERT returns from the test immediately.
        ASSERT_GT(got, 0) << socket;
        const std::string line(read.data(), std::size_t(got));
        EXPECT_EQ(line.rfind("dock-activation: quit-end", 0), 0u) << line;
        // The first line break found must be the last character, so the one inside the message
        // cannot have come through as it was.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    }
}

// What a journal listening at `path` was sent: each entry's fields as its native protocol
// writes them, the entry in the datagram or in the memory file it passed.
class JournalSocket {
public:
    // With datagrams one receive yields exactly one sent message, so entries never run together.
    explicit JournalSocket(const std::string& path) : descriptor_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies no terminator; the zeroed address supplies it, so the path has to be shorter than
        // sun_path.
        std::memcpy(address.sun_path, path.data(), path.size());
        bound_ = ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~JournalSocket() { ::close(descriptor_); }
    bool bound() const { return bound_; }

    struct Entry {
        std::map<std::string, std::string> fields;
        bool passedAsFile = false;
        bool sealed = false;
    };
    // The next entry already sent; none when nothing is waiting.
    std::optional<Entry> next() {
        // 64 KiB hold the short entries; the 8 MiB line comes through a passed file and needs no
        // room here.
        std::vector<char> bytes(1 << 16);
        iovec into{bytes.data(), bytes.size()};
        // Room for one passed descriptor, aligned because the kernel's data is read back as a
        // cmsghdr.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &into;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_DONTWAIT turns an empty queue into an error, which becomes nullopt, so a test can
        // check that nothing more was sent.
        const ssize_t got = ::recvmsg(descriptor_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got < 0) return std::nullopt;
        Entry entry;
        std::string text(bytes.data(), std::size_t(got));
        if (const cmsghdr* passed = CMSG_FIRSTHDR(&message); passed && passed->cmsg_type == SCM_RIGHTS) {
            int file = -1;
            // Receiving the message gave this process its own descriptor, which is closed once the
            // contents are read.
            std::memcpy(&file, CMSG_DATA(passed), sizeof file);
            entry.passedAsFile = true;
            constexpr int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
            entry.sealed = (::fcntl(file, F_GET_SEALS) & seals) == seals;
            struct stat size {};
            ::fstat(file, &size);
            text.resize(std::size_t(size.st_size));
            // Reads from offset 0 explicitly, since the passed descriptor shares its file position
            // with the sender's, wherever writing left it.
            EXPECT_EQ(::pread(file, text.data(), text.size(), 0), size.st_size);
            ::close(file);
        }
        entry.fields = fieldsOf(text);
        return entry;
    }

private:
    // Splits an entry into its fields, in either form: KEY=value and a line break, or KEY, a line
    // break, an eight-byte length, the value and a line break. For a 24-byte MESSAGE in the second
    // form, end is 7, the value starts at 16 and the closing break is at 40.
    static std::map<std::string, std::string> fieldsOf(std::string_view text) {
        std::map<std::string, std::string> fields;
        while (!text.empty()) {
            // Whichever of the two characters comes first decides the form, so a value may itself
            // contain an equals sign.
            const std::size_t end = text.find_first_of("=\n");
            if (end == std::string_view::npos) {
                ADD_FAILURE() << "a field without its end: " << text;
                break;
            }
            const std::string key(text.substr(0, end));
            if (text[end] == '=') {
                const std::size_t line = text.find('\n', end);
                fields[key] = text.substr(end + 1, line - end - 1);
                text.remove_prefix(line == std::string_view::npos ? text.size() : line + 1);
                continue;
            }
            std::uint64_t length = 0;
            // The length is little-endian, so the highest byte is taken first. If its bytes are
            // cut short the loop stops with length 0, and the check below reports the field.
            for (int i = 7; i >= 0 && end + 1 + std::size_t(i) < text.size(); --i)
                length = length << 8 | static_cast<unsigned char>(text[end + 1 + std::size_t(i)]);
            const std::size_t start = end + 9;
            if (start + length >= text.size() || text[start + length] != '\n') {
                ADD_FAILURE() << key << ": the length does not end at a line break";
                break;
            }
            fields[key] = text.substr(start, length);
            text.remove_prefix(start + length + 1);
        }
        return fields;
    }

    int descriptor_;
    bool bound_ = false;
};

// A journal listening gets each line whole, bytes as they are, in fields of its own, and
// the fallback gets nothing; a line too big for one datagram arrives in a sealed file.
TEST(SystemJournal, AListeningJournalGetsTheWholeLineInItsFields) {
    QTemporaryDir temporary;
    const std::string path = temporary.path().toStdString() + "/journal";
    JournalSocket journal(path);
    ASSERT_TRUE(journal.bound());
    // The explicit 10 keeps the text past its zero byte and takes in the literal's terminator too,
    // so that value also ends in a zero.
    const std::vector<std::string> lines = {
        "launch display=1",
        "quit-end\nremaining=true\n",
        std::string("name=caf\xC3 \xFF\xFE\x01 end"),
        std::string("with=\0nul", 10),
        std::string(8 << 20, 'x'),
    };
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe2(pipe.data(), O_NONBLOCK), 0);
    for (const std::string& line : lines) {
        SystemJournal::writeTo(line, {path, pipe[1]});
        const auto entry = journal.next();
        ASSERT_TRUE(entry) << line.substr(0, 40);
        // The whole map is compared, so an extra field fails the test as a missing one does.
        EXPECT_EQ(entry->fields, (std::map<std::string, std::string>{{"MESSAGE", line},
                                                                     {"PRIORITY", "5"},
                                                                     {"SYSLOG_IDENTIFIER", "VeskaDock"},
                                                                     {"WHARFLINE_SUBSYSTEM", SystemJournal::subsystem},
                                                                     {"WHARFLINE_CATEGORY", SystemJournal::category}}))
            << line.substr(0, 40);
        // A datagram holds at most the sender's buffer, 208 kB unless the machine says otherwise.
        EXPECT_EQ(entry->passedAsFile, line.size() > (1 << 20)) << line.substr(0, 40);
        EXPECT_EQ(entry->sealed, entry->passedAsFile) << "journald reads only a sealed file";
    }
    EXPECT_FALSE(journal.next());
    std::array<char, 16> read{};
    // The write end is still open here, so an empty pipe gives an error; after closing it, read
    // would return 0 and the check would fail.
    EXPECT_LT(::read(pipe[0], read.data(), read.size()), 0) << "nothing on the fallback";
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}  // namespace
}  // namespace veskadock
