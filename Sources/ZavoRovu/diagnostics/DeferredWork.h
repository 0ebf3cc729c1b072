#pragma once

#include <functional>

namespace zavorovu {

// Runs `work` once, `seconds` from now, on the owner's thread; the function it returns
// cancels the work if it has not run yet. The core has no clock of its own: the
// application hands it the scheduler's, a test its own virtual one.
using DeferredWork = std::function<std::function<void()>(double seconds, std::function<void()> work)>;

}  // namespace zavorovu
