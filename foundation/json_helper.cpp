/*
 * Logs why a bare JSON array was rejected, as an error.
 */
#include "foundation/json_helper.h"

#include "platform/core/log.h"

void LogJsonArrayError(const std::string& why) { pf::Log::Error("JSON array could not be read: " + why); }
