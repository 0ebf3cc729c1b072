// The properties any X client sets on its windows, as the window list reads them:
// WM_CLASS with or without its NULs, titles in UTF-8, Latin-1 or bytes that are neither,
// and the ids the client names itself by. The names read hold no NUL; a Latin-1 text
// becomes UTF-8 that reads back as it; a title is the property's bytes as sent, and one
// longer than what is read ends on a whole character.
//
// Input: the first byte picks each property's format and type, then the WM_CLASS value,
// and after NULs the _NET_WM_NAME value, the WM_NAME value and a single text
// (_GTK_APPLICATION_ID and the like).

#include "Fuzz/FuzzSupport.h"
#include "Platform/linux/WindowReading.h"
#include "Platform/linux/XcbConnection.h"
#include "ZavoRovu/foundation/UnicodeText.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using wharfline::fuzz::require;

// A GetProperty reply as the X server sends it; none, as for a property not set.
class Reply {
public:
    Reply(std::string_view value, std::uint8_t format, xcb_atom_t type, bool set) {
        if (!set) return;
        const std::size_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
        const std::size_t length = value.size() / unit * unit;
        storage_ = std::make_unique<unsigned char[]>(sizeof(xcb_get_property_reply_t) + length);
        auto* reply = reinterpret_cast<xcb_get_property_reply_t*>(storage_.get());
        *reply = {};
        reply->response_type = XCB_GET_PROPERTY;
        reply->format = format;
        reply->type = type;
        reply->value_len = static_cast<std::uint32_t>(length / unit);
        if (length > 0) std::memcpy(storage_.get() + sizeof(xcb_get_property_reply_t), value.data(), length);
    }
    const xcb_get_property_reply_t* get() const {
        return reinterpret_cast<const xcb_get_property_reply_t*>(storage_.get());
    }

private:
    std::unique_ptr<unsigned char[]> storage_;
};

constexpr xcb_atom_t utf8String = 300;

std::uint8_t formatOf(unsigned bits) { return bits == 0 ? 8 : bits == 1 ? 32 : bits == 2 ? 16 : 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data + 1, size - 1), 3);
    const std::string_view wmClass = parts.main, netName = parts.extras[0], wmName = parts.extras[1],
                           single = parts.extras[2];

    const auto [instance, className] = platform::x11::wmClassNames(wmClass);
    require(instance.find('\0') == std::string::npos && className.find('\0') == std::string::npos,
            "the names of WM_CLASS hold no NUL");
    require(wmClass.starts_with(instance), "the instance is the start of WM_CLASS");
    const auto listed = platform::x11::wmClassName(wmClass);
    require(!listed || (!className.empty() && *listed == platform::x11::latin1ToUtf8(className)),
            "the window list's class is the class of WM_CLASS");

    const std::string converted = platform::x11::latin1ToUtf8(wmClass);
    require(zavorovu::unicode::isValidUtf8(converted), "Latin-1 becomes UTF-8");
    const QByteArray back = QString::fromUtf8(converted.data(), static_cast<qsizetype>(converted.size())).toLatin1();
    require(std::string_view(back.constData(), static_cast<std::size_t>(back.size())) == wmClass,
            "Latin-1 made UTF-8 reads back as itself");

    const Reply net(netName, formatOf(choice & 3), utf8String, choice & 4);
    const Reply plain(wmName, formatOf((choice >> 3) & 3), (choice & 32) ? xcb_atom_t(XCB_ATOM_STRING) : utf8String,
                      choice & 64);
    const auto title = platform::x11::windowTitle(net.get(), plain.get());
    if (net.get() && net.get()->format == 8) {
        require(title == std::string(netName), "a _NET_WM_NAME is the title as sent");
    } else if (plain.get() && plain.get()->format == 8) {
        require(title.has_value(), "a WM_NAME is a title");
        if (plain.get()->type != XCB_ATOM_STRING) require(*title == wmName, "a WM_NAME of text is the title as sent");
    } else {
        require(!title, "a client that sets no text has no title");
    }

    // A title longer than the read is cut there, never inside a character.
    const std::string valid = platform::x11::latin1ToUtf8(netName);
    for (std::size_t length = valid.size() >= 4 ? valid.size() - 4 : 0; length <= valid.size(); ++length) {
        const std::string cut = platform::x11::withoutCutCharacter(valid.substr(0, length));
        require(zavorovu::unicode::isValidUtf8(cut) && valid.starts_with(cut) && cut.size() + 3 >= length,
                "a title cut ends on a whole character");
    }
    require(platform::x11::withoutCutCharacter(std::string(netName)).size() + 3 >= netName.size(),
            "a cut drops no more than a character's bytes");

    const Reply text(single, formatOf(choice >> 7), utf8String, true);
    const std::string read = platform::x11::singleText(text.get());
    require(read.find('\0') == std::string::npos, "a single text holds no NUL");
    require(text.get()->format != 8 || single.starts_with(read), "a single text is the start of the property");
    (void)platform::x11::XcbConnection::values32(text.get());
    return 0;
}
