#pragma once

namespace veskadock {

// Runs the application for the process's command line and returns its exit status.
int runApplication(int argc, char** argv);

}  // namespace veskadock
