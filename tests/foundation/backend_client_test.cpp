#include "foundation/backend_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cloud/cloud.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

// Two games side by side: each has a client of its own, over its own data folder, with its own
// signed-in session; a client handed to a game is the one it uses.
TEST(BackendClientTest, EachGameHasAClientOfItsOwn) {
  pf::Log::SetQuiet(true);
  TempDir first, second;
  pf::EngineOptions a, b;
  a.data_folder = first.path.string();
  b.data_folder = second.path.string();
  pf::Engine one(a);
  pf::Engine two(b);

  one.MakeCurrent();
  pf::cloud::Cloud& oneClient = BackendClient::Get();
  EXPECT_EQ(oneClient.transport().Describe(), "embedded " + first.path.string());
  oneClient.SetSession("uid=1:one");
  two.MakeCurrent();
  pf::cloud::Cloud& twoClient = BackendClient::Get();
  EXPECT_NE(&twoClient, &oneClient);
  EXPECT_EQ(twoClient.transport().Describe(), "embedded " + second.path.string());
  EXPECT_EQ(twoClient.Session(), "");
  one.MakeCurrent();
  EXPECT_EQ(&BackendClient::Get(), &oneClient);

  auto handed = std::make_shared<pf::cloud::Cloud>(pf::cloud::MakeFailingTransport("handed over"));
  BackendClient::Use(GameContext::Of(one), handed);
  EXPECT_EQ(&BackendClient::Get(), handed.get());
  two.MakeCurrent();
  EXPECT_EQ(&BackendClient::Get(), &twoClient);
}

}  // namespace
