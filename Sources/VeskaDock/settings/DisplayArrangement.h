#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QObject>
#include <QWidget>

#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/model/DockConfig.h"

namespace platform {
class DesktopPictures;
class SerialQueue;
}  // namespace platform

namespace veskadock {

namespace texts {
// The mark on the map of a Dock kept off its display.
inline constexpr std::string_view dockHidden = "已隐藏";
}  // namespace texts

// The displays' desktop pictures as thumbnails of at most 640 px, each read once per run
// away from the main thread. Main thread.
class WallpaperCache final : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumPixels = 640;

    // Without pictures (a test in the background) nothing is read.
    WallpaperCache(platform::DesktopPictures* pictures, platform::SerialQueue* queue, QObject* parent = nullptr);

    // The thumbnail, or null; a miss starts the one read of that display.
    const QImage* image(const DisplayInfo& display, const zavorovu::Rect& primaryFrame);
    bool requested(const std::string& display) const { return requested_.contains(display); }

signals:
    void imagesChanged();

private:
    platform::DesktopPictures* pictures_;
    platform::SerialQueue* queue_;
    std::map<std::string, QImage> images_;
    std::set<std::string> requested_;
};

// The map of the displays as they are arranged, each with its desktop picture, name and
// a miniature of its Dock; a display can be chosen by a click where the caller allows.
class DisplayArrangement final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::vector<DisplayInfo> displays;
        std::function<const zavorovu::DockConfig*(const DisplayInfo&)> dockFor;
        // Whether that Dock is kept off the screen now (hidden by a request, or turned
        // off); its miniature is drawn faded and marked. None: every Dock is shown.
        std::function<bool(const zavorovu::DockConfig&)> hidden;
        std::optional<std::string> selected;
        // Called with a clicked display; none: clicks do nothing.
        std::function<void(const DisplayInfo&)> select;
        bool showsNames = true;
    };
    // An item's picture for the miniature; a null image draws no cell.
    using ItemPicture = std::function<QImage(const zavorovu::DockItem&)>;

    DisplayArrangement(WallpaperCache& wallpapers, ItemPicture itemPicture, std::vector<QImage> runningSamples,
                       int height, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // The tiles in this widget's coordinates, by display id.
    std::map<std::string, zavorovu::Rect> tiles() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintTile(QPainter& painter, const DisplayInfo& display, const zavorovu::Rect& tile);
    void paintHiddenMark(QPainter& painter, const QRectF& miniature, const QRectF& area);

    WallpaperCache& wallpapers_;
    ItemPicture itemPicture_;
    std::vector<QImage> samples_;
    Inputs inputs_;
};

}  // namespace veskadock
