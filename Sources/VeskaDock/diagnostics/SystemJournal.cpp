#include "VeskaDock/diagnostics/SystemJournal.h"

#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <string_view>

#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace veskadock {

void SystemJournal::write(const std::string& message) {
    // "%s": the message is data, never a format. Without a journal listening the send
    // fails at once, and standard error takes the line.
    if (sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%d", LOG_NOTICE, "SYSLOG_IDENTIFIER=VeskaDock",
                        "WHARFLINE_SUBSYSTEM=%s", subsystem, "WHARFLINE_CATEGORY=%s", category, nullptr) >= 0)
        return;
    std::string line = std::string(category) + ": " + zavorovu::diagnosticText::oneLine(message) + "\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace veskadock
