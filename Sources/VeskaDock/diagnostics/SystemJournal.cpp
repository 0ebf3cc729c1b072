#include "VeskaDock/diagnostics/SystemJournal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace veskadock {

namespace {

// One field of the journal's native protocol: KEY=value, or where the value holds a line
// break, the key on its own line, the value's length (64-bit little-endian) and its bytes.
void appendField(std::string& entry, std::string_view key, std::string_view value) {
    entry.append(key);
    if (value.find('\n') == std::string_view::npos) {
        entry += '=';
    } else {
        entry += '\n';
        std::uint64_t length = value.size();
        for (int i = 0; i < 8; ++i, length >>= 8) entry += static_cast<char>(length & 0xFF);
    }
    entry.append(value);
    entry += '\n';
}

bool writeAll(int descriptor, std::string_view rest) {
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool sendMessage(int descriptor, const msghdr& message) {
    while (::sendmsg(descriptor, &message, MSG_NOSIGNAL) < 0)
        if (errno != EINTR) return false;
    return true;
}

// The process's one socket to the journal, opened by the first line it sends.
int journalSocket() {
    static const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return descriptor;
}

// The entry as one datagram; one too big for a datagram goes as a sealed memory file
// whose descriptor is passed, as journald reads such entries whole. False when nothing
// takes it (no socket, no journal behind it).
bool sendEntry(const std::string& socketPath, const std::string& entry) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const int descriptor = journalSocket();
    if (descriptor < 0) return false;

    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size() + 1);
    iovec bytes{const_cast<char*>(entry.data()), entry.size()};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    if (sendMessage(descriptor, message)) return true;
    if (errno != EMSGSIZE && errno != ENOBUFS) return false;

    const int file = ::memfd_create("journal-entry", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return false;
    bool sent = writeAll(file, entry) &&
                ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    if (sent) {
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        message.msg_iov = nullptr;
        message.msg_iovlen = 0;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&message);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &file, sizeof(int));
        sent = sendMessage(descriptor, message);
    }
    ::close(file);
    return sent;
}

}  // namespace

void SystemJournal::write(const std::string& message) { writeTo(message, {socket, STDERR_FILENO}); }

void SystemJournal::writeTo(const std::string& message, const Target& target) {
    std::string entry;
    appendField(entry, "MESSAGE", message);
    appendField(entry, "PRIORITY", std::to_string(LOG_NOTICE));
    appendField(entry, "SYSLOG_IDENTIFIER", "VeskaDock");
    appendField(entry, "WHARFLINE_SUBSYSTEM", subsystem);
    appendField(entry, "WHARFLINE_CATEGORY", category);
    if (sendEntry(target.socket, entry)) return;
    writeAll(target.fallback, std::string(category) + ": " + zavorovu::diagnosticText::oneLine(message) + "\n");
}

}  // namespace veskadock
