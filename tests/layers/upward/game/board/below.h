#pragma once
#include "foundation/values.h"
