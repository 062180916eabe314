#pragma once
// The back-end linked into the game: the cloud client's embedded way. The program registers it
// once at its start (the test programs' main too); the platform does not link the back-end.
#include <memory>
#include <string>

#include "platform/cloud/transport.h"

namespace app {

// The back-end in this process over `folder` (its storage "cloud.db", for the owner's eyes only).
// Transports over one folder share one back-end. Null, with a log line, when the storage cannot be
// opened.
std::shared_ptr<pf::cloud::Transport> MakeEmbeddedBackend(const std::string& folder);

// Hands the cloud client MakeEmbeddedBackend as its embedded way.
void RegisterEmbeddedBackend();

}  // namespace app
