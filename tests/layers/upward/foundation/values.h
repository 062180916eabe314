#pragma once
#include "platform/core/object.h"
