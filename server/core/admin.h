#pragma once
// The operators' path, for tools such as pellmora-admin (POST, JSON bodies). Every request carries
// the admin token of the settings ("authorization: Bearer <token>"); without a configured token
// the path is closed. The token is compared in constant time and never logged.
//
//   "/admin/mail"    {"collection", "uid", "key", "fields"} -> {"result": "sent" | "already_sent"}
//       Puts one mail (the mail fields, rewards allowed) into that registered player's "mails",
//       once per idempotency key: the key is kept by the back-end, so sending it again, by any
//       run, writes nothing. 404 for a player who is not registered.
//   "/admin/mailbox" {"collection", "uid"} -> {"documents": [snapshot...]}, newest "Date" first.
#include <string>

#include "server/core/config.h"
#include "server/core/docstore.h"
#include "server/core/storage.h"
#include "server/core/wire.h"

namespace srv {

constexpr const char* kAdminPrefix = "/admin/";

// `path` starts with kAdminPrefix.
Reply HandleAdmin(const std::string& path, const Request& request, const Json& body, Storage& storage,
                  DocumentStore& documents, const ServerConfig& config, const LogFn& log);

}  // namespace srv
