/*
 * Provides the process's own launch data and binds it, with the system-wide services and the
 * caller's scheduler, into one environment of references.
 */
#include "VeskaDock/shell/ApplicationEnvironment.h"

extern char** environ;

namespace veskadock {

const LaunchEnvironment& ApplicationEnvironment::processLaunch() {
    // Read once: the command line and the environment at the first call.
    static const LaunchEnvironment launch = LaunchEnvironment::read(zavorovu::FileSystem::system(), environ);
    return launch;
}

ApplicationEnvironment ApplicationEnvironment::real(platform::Scheduler& scheduler) {
    // Only references are stored, so the scheduler must outlive the result and its copies.
    return ApplicationEnvironment{processLaunch(),
                                  zavorovu::FileSystem::system(),
                                  zavorovu::UuidGenerator::system(),
                                  zavorovu::VolumeIdentifier::system(),
                                  scheduler,
                                  BackupClock::system()};
}

}  // namespace veskadock
