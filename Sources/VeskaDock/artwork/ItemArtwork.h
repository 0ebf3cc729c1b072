#pragma once

#include <optional>
#include <string>

#include "VeskaDock/artwork/IconCache.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"

namespace veskadock::ItemArtwork {

// The pixel size an application picture is prepared at: 32, 64, 128, 256 or 512, the
// least that is enough for the icon at its largest magnification on that screen.
int applicationPixels(const zavorovu::DockStyle& style, double backingScale);

// The one resolver of an item's picture, for the cell's face, the strip's face images
// and the picture of an item dragged off a Dock. None: the cell draws the symbol.
// Main thread.
Picture image(const zavorovu::DockItem& item, const zavorovu::DockStyle& style, std::optional<double> backingScale,
              IconCache& cache, bool trashFull);

// The pictures of the name preview (at the screen's scale, 2 without a screen) and of an
// item dragged while editing (the largest size). Both show the Trash as the face does,
// full when the store says so.
Picture namePreviewImage(const zavorovu::DockItem& item, const zavorovu::DockStyle& style,
                         std::optional<double> screenScale, IconCache& cache, bool storeTrashFull);
Picture editDragImage(const zavorovu::DockItem& item, const zavorovu::DockStyle& style, IconCache& cache,
                      bool storeTrashFull);

// The symbol drawn when there is no picture: the item's own choice, else its kind's.
std::string symbol(const zavorovu::DockItem& item);
// That symbol's picture, kept by the cache, so that it goes with the cache's other pictures.
Picture symbolImage(const zavorovu::DockItem& item, IconCache& cache);
// The symbol's picture for an item whose `artwork` is none, and whether the cell waits
// for a picture being drawn (its own, or that symbol's) instead of showing a stand-in.
std::pair<Picture, bool> standIn(const zavorovu::DockItem& item, const Picture& artwork, IconCache& cache);

}  // namespace veskadock::ItemArtwork
