#pragma once
// A board header that reaches up into the rules: the check must name this line.
#include "game/board/below.h"
#include "game/rules/logic.h"
