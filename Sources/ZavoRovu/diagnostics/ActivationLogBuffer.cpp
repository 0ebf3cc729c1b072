/*
 * Collects log lines in memory and writes them to a file in delayed batches. An append loads the
 * old file while the buffer is empty, adds its line, trims the oldest and schedules a write unless
 * one is pending. The stored cancel function doubles as the mark of a pending write. File errors
 * are swallowed, so logging goes on in memory.
 */
#include "ZavoRovu/diagnostics/ActivationLogBuffer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ZavoRovu/diagnostics/DiagnosticText.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/UnicodeText.h"

namespace zavorovu {

ActivationLogBuffer::ActivationLogBuffer(Environment environment) : environment_(std::move(environment)) {}

ActivationLogBuffer::~ActivationLogBuffer() {
    // The scheduled call captures this object, so it must not outlive it. Pending lines are not
    // written here; flush has to come first.
    if (cancelWrite_) cancelWrite_();
}

void ActivationLogBuffer::setDirectory(std::string folder) { directory_ = std::move(folder); }

// Needs the folder to be set; append returns early without one, so no load or write is reached
// before that.
std::string ActivationLogBuffer::path() const { return paths::join(*directory_, fileName); }

std::optional<std::string> ActivationLogBuffer::record(const std::function<std::string()>& message) {
    if (environment_.silent) return std::nullopt;
    std::string text = message();
    append(text);
    return text;
}

void ActivationLogBuffer::append(const std::string& message) {
    if (environment_.silent || !directory_) return;
    if (lines_.empty()) load();
    lines_.push_back(diagnosticText::timestamp(environment_.now()) + " " + diagnosticText::oneLine(message));
    // Loaded lines count too: 300 from the file plus one new line drop the oldest.
    if (lines_.size() > maximumLines)
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() - maximumLines));
    // The pending write takes all lines present when it runs, this one included.
    if (cancelWrite_) return;
    cancelWrite_ = environment_.defer(writeDelay, [this] {
        // Cleared before writing, so that the next line can schedule a write again.
        cancelWrite_ = nullptr;
        write();
    });
}

void ActivationLogBuffer::flush() {
    if (!cancelWrite_) return;
    std::exchange(cancelWrite_, nullptr)();
    write();
}

void ActivationLogBuffer::load() {
    try {
        const auto text = environment_.files.readAtMost(path(), maximumFileBytes);
        // A file that is not valid UTF-8 is ignored as a whole, and the next write replaces it.
        if (!text || !unicode::isValidUtf8(*text)) return;
        std::size_t start = 0;
        while (start <= text->size()) {
            const std::size_t end = std::min(text->find('\n', start), text->size());
            if (end > start) lines_.push_back(text->substr(start, end - start));
            start = end + 1;
        }
    } catch (const std::exception&) {
        // No file yet, or one we cannot read: the next write replaces it.
    }
}

void ActivationLogBuffer::write() {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    try {
        environment_.files.makeDirectories(*directory_);
    } catch (const std::exception&) {
        // The write below is tried anyway and fails on its own.
    }
    try {
        environment_.files.writeReplacing(path(), text);
    } catch (const std::exception&) {
        // The lines stay in memory; the next record's write carries them.
    }
}

}  // namespace zavorovu
