#include "VeskaDock/shell/ApplicationEnvironment.h"

extern char** environ;

namespace veskadock {

ApplicationEnvironment ApplicationEnvironment::real(platform::Scheduler& scheduler) {
    // Read once: the command line and the environment at the first call.
    static const LaunchEnvironment launch = LaunchEnvironment::read(zavorovu::FileSystem::system(), environ);
    return ApplicationEnvironment{launch,
                                  zavorovu::FileSystem::system(),
                                  zavorovu::UuidGenerator::system(),
                                  zavorovu::VolumeIdentifier::system(),
                                  scheduler,
                                  BackupClock::system()};
}

}  // namespace veskadock
