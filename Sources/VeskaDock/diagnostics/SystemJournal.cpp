#include "VeskaDock/diagnostics/SystemJournal.h"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <string_view>

#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace veskadock {

namespace {

bool listening(const std::string& socket) {
    struct stat found {};
    return ::stat(socket.c_str(), &found) == 0 && S_ISSOCK(found.st_mode);
}

}  // namespace

void SystemJournal::write(const std::string& message) { writeTo(message, {socket, STDERR_FILENO}); }

void SystemJournal::writeTo(const std::string& message, const Target& target) {
    // "%s": the message is data, never a format. A missing socket is no failure to the
    // journal's client (it returns 0), so it is looked for first.
    if (listening(target.socket) &&
        sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%d", LOG_NOTICE, "SYSLOG_IDENTIFIER=VeskaDock",
                        "WHARFLINE_SUBSYSTEM=%s", subsystem, "WHARFLINE_CATEGORY=%s", category, nullptr) >= 0)
        return;
    std::string line = std::string(category) + ": " + zavorovu::diagnosticText::oneLine(message) + "\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(target.fallback, rest.data(), rest.size());
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace veskadock
