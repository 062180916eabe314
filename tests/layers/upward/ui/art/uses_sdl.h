#pragma once
// Game code may not use the SDL headers.
#include <SDL2/SDL.h>
