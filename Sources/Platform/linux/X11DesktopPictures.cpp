#include "Platform/linux/X11DesktopPictures.h"

#include <QProcess>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

namespace platform::x11 {

namespace {

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

X11DesktopPictures::X11DesktopPictures(XcbConnection& connection, std::string currentDesktop, RunCommand run)
    : connection_(connection), currentDesktop_(std::move(currentDesktop)), run_(std::move(run)) {}

bool X11DesktopPictures::namesDesktop(std::string_view list, std::string_view desktop) {
    while (!list.empty()) {
        const auto end = list.find(':');
        const auto entry = list.substr(0, end);
        if (entry.size() == desktop.size() && std::equal(entry.begin(), entry.end(), desktop.begin(),
                                                         [](char a, char b) { return lowered(a) == lowered(b); }))
            return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

std::optional<std::string> X11DesktopPictures::settingsFile(std::string_view value) {
    std::string text = trimmed(value);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    if (text.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(text));
    if (url.isLocalFile()) {
        const auto path = url.toLocalFile().toStdString();
        if (!path.empty()) return path;
        return std::nullopt;
    }
    // A bare absolute path is a path.
    if (text.front() == '/') return text;
    return std::nullopt;
}

std::optional<std::string> X11DesktopPictures::runProcess(const std::vector<std::string>& argv, double timeout) {
    if (argv.empty()) return std::nullopt;
    QProcess process;
    QStringList arguments;
    for (auto argument = argv.begin() + 1; argument != argv.end(); ++argument)
        arguments << QString::fromStdString(*argument);
    process.start(QString::fromStdString(argv.front()), arguments);
    if (!process.waitForStarted(static_cast<int>(timeout * 1000))) return std::nullopt;
    if (!process.waitForFinished(static_cast<int>(timeout * 1000))) {
        process.kill();
        process.waitForFinished(200);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

std::optional<std::uint32_t> X11DesktopPictures::rootPixmap() {
    const auto reply = connection_.property(connection_.root(), connection_.atom("_XROOTPMAP_ID"));
    if (!reply) return std::nullopt;
    const auto values = XcbConnection::values32(reply.get());
    if (values.empty() || values.front() == 0) return std::nullopt;
    return values.front();
}

std::optional<DesktopPictureSource> X11DesktopPictures::source(const std::string& displayName) {
    using Kind = DesktopPictureSource::Kind;
    if (run_ && namesDesktop(currentDesktop_, "GNOME")) {
        const auto scheme = run_({"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"}, settingsTimeout);
        const bool dark = scheme && trimmed(*scheme) == "'prefer-dark'";
        const std::string key = dark ? "picture-uri-dark" : "picture-uri";
        if (const auto value = run_({"gsettings", "get", "org.gnome.desktop.background", key}, settingsTimeout)) {
            if (const auto path = settingsFile(*value))
                return DesktopPictureSource{Kind::file, *path, fileModificationTime(*path)};
        }
    } else if (run_ && namesDesktop(currentDesktop_, "XFCE")) {
        const std::string property = "/backdrop/screen0/monitor" + displayName + "/workspace0/last-image";
        if (const auto value = run_({"xfconf-query", "-c", "xfce4-desktop", "-p", property}, settingsTimeout)) {
            if (const auto path = settingsFile(*value))
                return DesktopPictureSource{Kind::file, *path, fileModificationTime(*path)};
        }
    }
    if (rootPixmap()) return DesktopPictureSource{Kind::rootPicture, {}, std::nullopt};
    return std::nullopt;
}

QImage X11DesktopPictures::rootPicture(const zavorovu::Rect& area, int maximumPixels) {
    const auto pixmap = rootPixmap();
    if (!pixmap || maximumPixels < 1) return {};
    auto* raw = connection_.raw();
    const auto geometry = connection_.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(raw, *pixmap).sequence);
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32)) return {};
    const auto origin = connection_.rootPoint({area.x, area.y});
    const QRect wanted(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
                       static_cast<int>(std::lround(area.w)), static_cast<int>(std::lround(area.h)));
    const QRect part = wanted.intersected(QRect(0, 0, geometry->width, geometry->height));
    if (part.isEmpty() || part.width() > 16384 || part.height() > 16384) return {};
    const auto image = connection_.reply<xcb_get_image_reply_t>(
        xcb_get_image(raw, XCB_IMAGE_FORMAT_Z_PIXMAP, *pixmap, static_cast<std::int16_t>(part.x()),
                      static_cast<std::int16_t>(part.y()), static_cast<std::uint16_t>(part.width()),
                      static_cast<std::uint16_t>(part.height()), ~0u)
            .sequence);
    if (!image) return {};
    const auto length = xcb_get_image_data_length(image.get());
    if (length < 0 || static_cast<long long>(length) < static_cast<long long>(part.width()) * part.height() * 4)
        return {};
    const QImage view(xcb_get_image_data(image.get()), part.width(), part.height(), part.width() * 4,
                      QImage::Format_RGB32);
    QImage picture = view.copy();
    if (std::max(picture.width(), picture.height()) <= maximumPixels) return picture;
    return picture.scaled(maximumPixels, maximumPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace platform::x11
