#pragma once

#include <optional>
#include <string>
#include <string_view>

// The files the takeovers of the desktop's own switcher read and write: settings of the
// user's window manager and the notes of what was changed in them. Real files only: the
// watchdog process uses them too.
namespace veskadock::TakeoverFiles {

std::optional<std::string> contents(const std::string& path);
bool exists(const std::string& path);
// Atomically, so that no reader ever sees half a file, and with the file's own
// permissions; a link is written where it points, so that it stays a link.
bool write(const std::string& path, const std::string& text);
void remove(const std::string& path);
// ASCII letters compared without their case.
bool equalFolded(std::string_view a, std::string_view b);

}  // namespace veskadock::TakeoverFiles
