#pragma once

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

namespace zavorovu::test {

// Switches the process to German while it lives, as a user's environment would
// through QApplication, so that strerror and std::system_error speak German.
// active() is false where no such locale is installed.
class TranslatedMessages {
public:
    TranslatedMessages() : previous_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                  std::string(std::strerror(EACCES)) != "Permission denied";
    }
    ~TranslatedMessages() { std::setlocale(LC_ALL, previous_.c_str()); }
    TranslatedMessages(const TranslatedMessages&) = delete;
    TranslatedMessages& operator=(const TranslatedMessages&) = delete;

    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace zavorovu::test
