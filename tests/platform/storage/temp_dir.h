#pragma once
// Moved to tests/support; this path still works for tests that use it.
#include "support/temp_dir.h"
