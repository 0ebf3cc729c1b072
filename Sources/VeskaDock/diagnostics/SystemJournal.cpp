#include "VeskaDock/diagnostics/SystemJournal.h"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <string_view>

#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace veskadock {

bool SystemJournal::available() {
    static const bool listening = [] {
        struct stat status {};
        return ::stat("/run/systemd/journal/socket", &status) == 0 && S_ISSOCK(status.st_mode);
    }();
    return listening;
}

void SystemJournal::write(const std::string& message) {
    if (available()) {
        // "%s": the message is data, never a format.
        sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%d", LOG_NOTICE, "SYSLOG_IDENTIFIER=VeskaDock",
                        "WHARFLINE_SUBSYSTEM=%s", subsystem, "WHARFLINE_CATEGORY=%s", category, nullptr);
        return;
    }
    std::string line = std::string(category) + ": " + zavorovu::diagnosticText::oneLine(message) + "\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace veskadock
