// A test may include anything below its row, directly or not: no fault here.
#include "game/board/below.h"
#include "platform/core/object.h"
