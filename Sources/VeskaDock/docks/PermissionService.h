#pragma once

// The Dock windows follow the one permission service of the application.
#include "VeskaDock/shell/PermissionService.h"
