#include "ZavoRovu/rules/DockWorkArea.h"

#include <algorithm>

namespace zavorovu::DockWorkArea {

Rect usable(const Rect& screen, const std::vector<EdgeReservation>& reservations, double clearance) {
    double minX = screen.minX(), minY = screen.minY(), maxX = screen.maxX(), maxY = screen.maxY();
    for (const EdgeReservation& reservation : reservations) {
        const Rect& surface = reservation.surface;
        switch (reservation.edge) {
            case Edge::bottom: minY = std::max(minY, std::min(surface.maxY() + clearance, screen.maxY())); break;
            case Edge::top: maxY = std::min(maxY, std::max(surface.minY() - clearance, screen.minY())); break;
            case Edge::left: minX = std::max(minX, std::min(surface.maxX() + clearance, screen.maxX())); break;
            case Edge::right: maxX = std::min(maxX, std::max(surface.minX() - clearance, screen.minX())); break;
            case Edge::floating: break;
        }
    }
    return {minX, minY, std::max(maxX - minX, 0.0), std::max(maxY - minY, 0.0)};
}

}  // namespace zavorovu::DockWorkArea
