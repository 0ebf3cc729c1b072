#include "VeskaDock/shell/ApplicationEnvironment.h"

namespace veskadock {

ApplicationEnvironment ApplicationEnvironment::real(platform::Scheduler& scheduler) {
    return ApplicationEnvironment{LaunchEnvironment::process(), zavorovu::FileSystem::system(),
                                  zavorovu::UuidGenerator::system(), zavorovu::VolumeIdentifier::system(),
                                  scheduler, BackupClock::system()};
}

}  // namespace veskadock
