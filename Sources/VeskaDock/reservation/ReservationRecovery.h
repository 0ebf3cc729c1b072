#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ReservableWindows.h"
#include "VeskaDock/reservation/WindowReservation.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The frames the reservation must give back, on disk while it holds any, so that a crash
// does not leave other applications' windows shrunk: at the next launch each window still
// of the same process and still at the frame written gets its own frame back, or is
// maximized again where it stood maximized.
class ReservationRecovery {
public:
    static constexpr std::string_view recordName = "reservation-recovery.json";
    // How far a window may be from the frame written and still count as left there.
    static constexpr double tolerance = 2;

    struct Entry {
        std::string id;
        platform::WindowOwner owner;
        zavorovu::Rect original;
        zavorovu::Rect adjusted;
        std::optional<platform::ReservableWindows::Maximized> maximized{};
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static std::string encode(const std::vector<Entry>& entries);
    // Nothing from a damaged record.
    static std::vector<Entry> decode(std::string_view bytes);

    // `directory`: the data folder.
    ReservationRecovery(const zavorovu::StorageFiles& files, const std::string& directory,
                        platform::ReservableWindows& windows);

    std::string path() const { return path_; }
    // The record of these windows, or none when there are none.
    void write(const std::map<std::string, WindowReservation::Recorded>& recorded);
    // At launch: gives the windows of a record left behind their frames back and removes
    // it; how many it gave back.
    std::size_t restore();

private:
    const zavorovu::StorageFiles& files_;
    std::string path_;
    platform::ReservableWindows& windows_;
    bool written_ = false;
};

}  // namespace veskadock
