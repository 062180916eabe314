#pragma once
#include "foundation/values.h"
#include "game/board/below.h"
