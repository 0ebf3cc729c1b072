#include "Platform/Platform.h"
