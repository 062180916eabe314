#pragma once
#include "game/board/below.h"
