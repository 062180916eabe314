#pragma once
// The board reaches the platform only through foundation's row: including it directly needs its
// own row entry, and the check must name this line.
#include "game/board/below.h"
#include "platform/core/object.h"
