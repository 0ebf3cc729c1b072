#pragma once

namespace veskadock {

// Qt's raster painting splits tall fills and large image scaling across its global
// thread pool, one thread per core, which it starts at the first such paint and ends
// after 30 s idle. A Dock's pictures are small: waking a dozen threads costs more than
// the fill, and each keeps a stack and a malloc arena. One helper thread that stays does
// the work; an idle thread costs nothing. Call once, after the application object.
void limitPaintingThreads();

}  // namespace veskadock
