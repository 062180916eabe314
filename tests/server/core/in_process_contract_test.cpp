// The back-end's contract, called in process, on each storage.
#include <memory>

#include "server/contract_tests.h"
#include "server/core/service.h"
#include "server/test_storages.h"

// The returned function shares ownership of the backend, which owns the storage, so both live as
// long as a copy of it. A storage that cannot be opened gives an empty function.
Transport ContractTransportOn(const std::string& storage, std::string* why) {
  std::unique_ptr<srv::Storage> opened = OpenTestStorage(storage, why);
  if (!opened) return {};
  auto backend = std::make_shared<srv::Backend>(std::move(opened), srv::ServerConfig{});
  return [backend](const srv::Request& r) { return backend->Handle(r); };
}

INSTANTIATE_TEST_SUITE_P(Storages, BackendContract, ::testing::ValuesIn(TestStorageKinds()), StorageName);
