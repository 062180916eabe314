#pragma once
// Game code may not use the SDL headers. The row of ui/art names foundation, which no file here
// includes: the check must name that entry too.
#include <SDL2/SDL.h>
#include "platform/core/object.h"
