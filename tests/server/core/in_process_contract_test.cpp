// The back-end's contract, called in process.
#include <memory>

#include "server/contract_tests.h"
#include "server/core/service.h"

Transport ContractTransport() {
  auto backend = std::make_shared<srv::Backend>(srv::OpenSqliteStorage(":memory:"), srv::ServerConfig{});
  return [backend](const srv::Request& r) { return backend->Handle(r); };
}
