/*
 * Follows a gacha draw from the rarity roll through payment and granting to the close of the
 * reveal, and checks pool rules, pool listing and the popups around them. The fixture gives each
 * test its own saved values, item folder, screen and chat log, and its panels share one host view.
 * A typical test sets the balance, presses a purchase button and then reads balances, owned flags
 * and item amounts. Results are granted before the reveal shows them, so those reads need not
 * wait. Tests that follow the reveal step the runner by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "characters/character_links.h"
#include "characters/character_saves.h"
#include "characters/gacha/gacha_animation_view.h"
#include "characters/gacha/gacha_panel.h"
#include "characters/gacha/gacha_view.h"
#include "characters/roster/character_views.h"
#include "economy/balances.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/page_widgets.h"

using pf::PlayerPrefs;
using PellmoraKit::CharacterData;
using PellmoraKit::Rarity;
using Row = GachaPoolInfo::RarityWeight;

namespace {

std::shared_ptr<CharacterData> Animal(const std::string& name, Rarity rarity) {
  auto c = std::make_shared<CharacterData>();
  c->characterName = name;
  c->rarity = rarity;
  return c;
}

// Normal: Fox, Shiba; Rare: Lion; SuperRare: Panda. Repeats give item 1 (N), 2 (R), 3 (SR).
GachaPoolInfo Pool() {
  GachaPoolInfo pool;
  pool.gachaPoolName = "TestPool";
  pool.entityType = EntityType::Coin;
  pool.cost = 100;
  // A row reads rarity, weight, item given for a repeat, amount of that item. The weights add up
  // to 100, so each is also a percentage.
  pool.rarityWeights = {{Rarity::Normal, 70, 1, 3}, {Rarity::Rare, 25, 2, 2}, {Rarity::SuperRare, 5, 3, 1}};
  pool.characterPool = {Animal("Fox", Rarity::Normal), Animal("Shiba", Rarity::Normal), Animal("Lion", Rarity::Rare),
                        Animal("Panda", Rarity::SuperRare)};
  pool.hasTenGachaGuarantee = true;
  pool.tenGachaGuaranteeRarity = Rarity::Rare;
  return pool;
}

// Stands in for the chat: keeps the messages sent.
struct ChatLog {
  struct Message {
    std::string channel, name;
    std::map<std::string, std::string> parameters;
  };
  std::vector<Message> sent;
};

class GachaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // A new store per test keeps owned flags, draw counters and the nickname from reaching the
    // next one.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    GachaLook::RegisterTemplates();
    manager = MakeManager();
    pf::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
    CharacterLinks::Get().sendChatMessage = [this](const std::string& channel, const std::string& name,
                                                   const std::vector<std::pair<std::string, std::string>>& params) {
      chat.sent.push_back({channel, name, {params.begin(), params.end()}});
    };
  }

  // Can be called again once the old manager is destroyed: the folder and the item list stay the
  // same, so the new one picks up the saved amounts, as the kill test needs. Items 1 to 3 are the
  // repeat rewards of Pool.
  ItemManager* MakeManager() {
    auto* m = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    m->dataFolder = temp.path.string();
    m->itemSystem.items = {Item{1, "ItemFruit", 30, "", true, 0, ""}, Item{2, "ItemCake", 80, "", true, 1, ""},
                           Item{3, "ItemMeat", 150, "", true, 1, ""}};
    return m;
  }

  // The first call adds the GachaView that every later panel of the test shares as its host. The
  // pool comes by value and is moved into the panel, so a test can change its own copy between two
  // calls.
  GachaPanel* MakePanel(GachaPoolInfo pool = Pool()) {
    if (!host) {
      host = screen->gameObject()->AddComponent<GachaView>();
      host->gachaAnimationViewPrefab = pf::Resources::GetTemplate("Gacha/GachaAnimationView");
    }
    auto* panel = pf::Resources::Instantiate("Gacha/GachaPanel", screen->gameObject())->GetComponent<GachaPanel>();
    panel->Init(screen, host, host, std::move(pool));
    return panel;
  }

  GachaAnimationView* Reveal(GachaPanel* panel) const {
    return panel->gachaAnimationViewObj ? panel->gachaAnimationViewObj->GetComponent<GachaAnimationView>() : nullptr;
  }

  // Owned characters among the names, and the items 1..3 held.
  int Owned(const std::vector<std::string>& names) const {
    // A result either sets an owned flag or counts as a repeat, so this number plus the repeats
    // gives the number of results, provided nothing was owned before.
    return static_cast<int>(
        std::count_if(names.begin(), names.end(), [](const auto& n) { return CharacterSaves::Owns(n); }));
  }

  pf::HeadlessRunner runner;
  TempDir temp;
  ItemManager* manager = nullptr;
  BaseScreen* screen = nullptr;
  GachaView* host = nullptr;
  ChatLog chat;
};

// The row that comes out is the first whose running total exceeds the number. Weights of 70, 25
// and 5 give totals of 70, 95 and 100, so 69 is still Normal, 70 is the first Rare and 95 the
// first SuperRare.
TEST(GachaRarityTest, TheDrawnNumberWalksTheRowsInOrder) {
  const std::vector<Row> table = {{Rarity::Normal, 70, 0, 0}, {Rarity::Rare, 25, 0, 0}, {Rarity::SuperRare, 5, 0, 0}};
  // No running total exceeds 0 here, and the last row comes out. The rows are out of rarity order,
  // so that taking the lowest or the highest rarity instead would fail.
  const std::vector<Row> zeros = {{Rarity::SuperRare, 0, 0, 0}, {Rarity::Normal, 0, 0, 0}, {Rarity::Rare, 0, 0, 0}};
  struct Case {
    const std::vector<Row>* rows;
    int r;
    Rarity expected;
  };
  const Case cases[] = {{&table, 0, Rarity::Normal},     {&table, 69, Rarity::Normal}, {&table, 70, Rarity::Rare},
                        {&table, 94, Rarity::Rare},      {&table, 95, Rarity::SuperRare},
                        {&table, 99, Rarity::SuperRare}, {&zeros, 0, Rarity::Rare}};
  for (const auto& c : cases)
    EXPECT_EQ(GachaPanel::RarityAt(*c.rows, c.r), c.expected) << "r " << c.r;
  // Drawn from the seeded source over the whole total, the shares follow the weights.
  pf::Random::Seed(7);
  std::map<Rarity, int> counts;
  for (int i = 0; i < 20000; ++i) ++counts[GachaPanel::GetRarity(table)];
  // The standard deviation of a share over 20000 draws is about 0.003 for 0.70 and 0.25 and 0.0015
  // for 0.05. Each margin is about six of those, so a miss points to wrong shares, not to an
  // unlucky seed.
  EXPECT_NEAR(counts[Rarity::Normal] / 20000.0, 0.70, 0.02);
  EXPECT_NEAR(counts[Rarity::Rare] / 20000.0, 0.25, 0.02);
  EXPECT_NEAR(counts[Rarity::SuperRare] / 20000.0, 0.05, 0.01);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(GachaPanel::GetRarity(zeros), Rarity::Rare);
}

// A ten-draw rolls ten ordinary results and adds an eleventh, which the guarantee restricts to the
// rows at or above its rarity. Without the guarantee the eleventh is rolled like the others.
TEST_F(GachaTest, ATenDrawGivesElevenTheLastAtTheGuaranteedRarityAmongItsRowsByWeight) {
  GachaPoolInfo pool = Pool();
  // An ordinary roll gives a SuperRare once in 1001, so a Panda in last place for twenty seeds
  // cannot be put down to luck.
  pool.rarityWeights = {{Rarity::Normal, 1000, 1, 3}, {Rarity::Rare, 0, 2, 2}, {Rarity::SuperRare, 1, 3, 1}};
  GachaPanel* guaranteed = MakePanel(pool);
  pool.hasTenGachaGuarantee = false;
  GachaPanel* plain = MakePanel(pool);
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    pf::Random::Seed(seed);
    auto results = guaranteed->GetGachaResults(true);
    ASSERT_EQ(results.size(), 11u);
    // Rare weighs 0 among the rows at or above Rare, so the guaranteed one is the super-rare.
    EXPECT_EQ(results.back()->characterName, "Panda") << "seed " << seed;
    auto ordinary = plain->GetGachaResults(true);
    ASSERT_EQ(ordinary.size(), 11u);
    EXPECT_GE(std::count_if(ordinary.begin(), ordinary.end(), [](auto& c) { return c->rarity == Rarity::Normal; }), 9);
    EXPECT_EQ(plain->GetGachaResults(false).size(), 1u);
  }
}

// A result's repeat flag is decided when its turn comes, against what is owned at that moment, so
// an earlier copy in the same draw already counts.
TEST_F(GachaTest, ResultsAreGrantedInOrderNewFirstThenRepeats) {
  GachaPanel* panel = MakePanel();
  CharacterSaves::Owned("Lion").Set(1);
  const auto pool = Pool();
  auto shiba = pool.characterPool[1], lion = pool.characterPool[2], panda = pool.characterPool[3];
  auto results = panel->GrantResults({shiba, lion, shiba, panda, panda, shiba});
  ASSERT_EQ(results.size(), 6u);
  // Shiba is new at 0 and repeats at 2 and 5, Lion repeats at 1, and Panda is new at 3 and repeats
  // at 4.
  const bool repeats[] = {false, true, true, false, true, true};
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].isRepeat, repeats[i]) << i;
  EXPECT_TRUE(CharacterSaves::Owns("Shiba"));
  EXPECT_TRUE(CharacterSaves::Owns("Panda"));
  EXPECT_EQ(manager->GetItemAmount(1), 3 * 2);  // Shiba twice again
  EXPECT_EQ(manager->GetItemAmount(2), 2);      // Lion, owned before
  EXPECT_EQ(manager->GetItemAmount(3), 1);      // Panda's second copy
  EXPECT_EQ(results[2].repeatReward.repeatRewardAmount, 3);
}

TEST_F(GachaTest, APaidDrawIsSavedBeforeTheRevealThenShownAndClosed) {
  // AddCoins takes a difference, so this sets the balance to exactly 1000 whatever the manager
  // starts with: the price of ten draws at 100 each.
  manager->AddCoins(1000 - manager->GetCoinNum());
  GachaPanel* panel = MakePanel();
  pf::Random::Seed(3);
  panel->PurchaseTenGachaButtonOnClick();
  EXPECT_EQ(manager->GetCoinNum(), 0);
  ASSERT_TRUE(panel->IsPlaying());
  const auto results = panel->CurrentResults();
  ASSERT_EQ(results.size(), 11u);
  // Every result is already owned or paid out although the reveal has shown none.
  const std::vector<std::string> names = {"Fox", "Shiba", "Lion", "Panda"};
  int repeats = 0, items = 0;
  for (const auto& r : results) {
    EXPECT_TRUE(CharacterSaves::Owns(r.character->characterName));
    if (r.isRepeat) ++repeats, items += r.repeatReward.repeatRewardAmount;
  }
  EXPECT_EQ(Owned(names) + repeats, 11);
  EXPECT_EQ(manager->GetItemAmount(1) + manager->GetItemAmount(2) + manager->GetItemAmount(3), items);
  EXPECT_EQ(PlayerPrefs::GetInt("buy_coin_gacha_10"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("buy_coin_gacha"), 0);

  // While it plays, the buttons do nothing.
  panel->PurchaseButtonOnClick();
  EXPECT_EQ(panel->CurrentResults().size(), 11u);

  GachaAnimationView* view = Reveal(panel);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(host->GetEndGachaButton(), view->EndGachaButtonObj());
  std::vector<int> shown;
  // The panel's own callback is kept and called from the wrapper; replacing it would cut the panel
  // off from the results as they are shown.
  auto callback = view->endAnimationCallback;
  view->endAnimationCallback = [&](int i) {
    shown.push_back(i);
    callback(i);
  };
  // The limit of 60 * 30 = 1800 makes a reveal that never shows a result fail the test instead of
  // hanging it.
  ASSERT_TRUE(runner.StepUntil([&] { return shown.size() == 1; }, 60 * 30));
  for (int press = 1; press <= 10; ++press) {
    view->NextResultButtonOnClick();
    runner.StepSeconds(1.0);
    EXPECT_EQ(shown.size(), static_cast<size_t>(press + 1));
  }
  view->NextResultButtonOnClick();  // the grid of all eleven
  runner.StepSeconds(3.0);
  EXPECT_EQ(view->tenGachaCharactersHolderT->transform().childCount(), 11);
  for (int i = 0; i < 11; ++i) {
    pf::Transform* picture = view->tenGachaCharactersHolderT->transform().GetChild(i)->Find("Character");
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->gameObject()->GetComponent<pf::UIImage>()->sprite, nullptr) << "cell " << i;
  }
  // The grid still belongs to the draw. It takes ten presses for results, one for the grid and one
  // more to close, twelve in all.
  EXPECT_TRUE(panel->IsPlaying());
  view->NextResultButtonOnClick();
  runner.Step(2);
  EXPECT_FALSE(panel->IsPlaying());
  EXPECT_EQ(Reveal(panel), nullptr);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(GachaTest, ShortOfCoinsNothingIsDrawn) {
  manager->AddCoins(99 - manager->GetCoinNum());
  GachaPanel* panel = MakePanel();
  panel->PurchaseButtonOnClick();
  EXPECT_FALSE(panel->IsPlaying());
  EXPECT_EQ(manager->GetCoinNum(), 99);
  EXPECT_EQ(Owned({"Fox", "Shiba", "Lion", "Panda"}), 0);
}

TEST_F(GachaTest, ADiamondTenDrawReportsItsPriceAndItsOwnCounter) {
  manager->AddDiamonds(300 - manager->GetDiamondNum());
  GachaPoolInfo pool = Pool();
  pool.entityType = EntityType::Gem;
  pool.cost = 30;
  MakePanel(pool)->PurchaseTenGachaButtonOnClick();
  EXPECT_EQ(manager->GetDiamondNum(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("buy_diamond_gacha_10"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("buy_diamond_gacha"), 0);
  // Quiet logging still captures lines, so the report can be found by its text. The price in it is
  // that of the whole ten-draw, 10 * 30, not of one draw.
  const auto& lines = pf::Log::Captured();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
    return l.text == "Try send diamond purchase of buy_diamond_gacha_10 with price 300";
  }));
}

// The story changes what is drawn, not what is paid: the whole 1000 goes and the ten-draw counter
// moves, but a single result comes back.
TEST_F(GachaTest, DuringTheStoryADrawChargesInFullButGivesTheDeer) {
  manager->AddCoins(1000 - manager->GetCoinNum());
  int nextMessages = 0;
  CharacterLinks::Get().isInStory = [] { return true; };
  CharacterLinks::Get().nextMessage = [&] { ++nextMessages; };
  GachaPanel* panel = MakePanel();
  panel->PurchaseTenGachaButtonOnClick();
  EXPECT_EQ(manager->GetCoinNum(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("buy_coin_gacha_10"), 1);
  // One result in place of eleven, and a character that Pool does not even list.
  ASSERT_EQ(panel->CurrentResults().size(), 1u);
  EXPECT_EQ(panel->CurrentResults()[0].character->characterName, "Deer");
  EXPECT_TRUE(CharacterSaves::Owns("Deer"));
  GachaAnimationView* view = Reveal(panel);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->skipButtonObj->activeSelf());
  ASSERT_TRUE(runner.StepUntil([&] { return nextMessages == 1; }, 60 * 30));
  EXPECT_FALSE(view->skipButtonObj->activeSelf());
  view->NextResultButtonOnClick();  // one result: the next press closes
  runner.Step(2);
  EXPECT_FALSE(panel->IsPlaying());
}

TEST_F(GachaTest, ASkipShowsTheFirstResultAtOnce) {
  manager->AddCoins(100 - manager->GetCoinNum());
  GachaPanel* panel = MakePanel();
  panel->PurchaseButtonOnClick();
  GachaAnimationView* view = Reveal(panel);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->skipButtonObj->activeSelf());
  runner.StepSeconds(0.5);  // inside the zoom-in
  std::vector<int> shown;
  view->endAnimationCallback = [&](int i) { shown.push_back(i); };
  view->SkipToResult();
  // Checked with no step in between, so the skip has to report the result within the call itself.
  EXPECT_EQ(shown, std::vector<int>{0});
  // The skip cuts into the animation, so it has to clear the white mask itself or the result could
  // stay covered.
  EXPECT_FALSE(view->whiteMaskImage->gameObject()->activeSelf());
  EXPECT_FALSE(view->skipButtonObj->activeSelf());
}

TEST_F(GachaTest, SuperRaresAreAnnouncedOnceEachAtTheCloseWhetherShownOrNot) {
  PlayerPrefs::SetString(Values::NICK_NAME, "Mina");
  GachaPanel* panel = MakePanel();
  const auto pool = Pool();
  auto fox = pool.characterPool[0], panda = pool.characterPool[3];
  auto wolf = Animal("Wolf", Rarity::SuperRare);
  // Five results but two messages: Fox is Normal, and the second Panda is not announced again.
  panel->CheckAnnounceGachaResult({fox, panda, wolf, panda, fox});
  ASSERT_EQ(chat.sent.size(), 2u);
  EXPECT_EQ(chat.sent[0].channel, "world_chat");
  EXPECT_EQ(chat.sent[0].name, "GetGachaSystemMessage");
  EXPECT_EQ(chat.sent[0].parameters["characterName"], "Panda");
  EXPECT_EQ(chat.sent[1].parameters["characterName"], "Wolf");
  EXPECT_EQ(chat.sent[0].parameters["#playerName"], "Mina");
  EXPECT_EQ(chat.sent[0].parameters["#fullNickName"], Values::GetFullNickName());

  // Closed right after the opening: the results were granted and the super-rare is announced.
  chat.sent.clear();
  manager->AddCoins(1000 - manager->GetCoinNum());
  GachaPoolInfo allSuper = Pool();
  // The only row is SuperRare and Panda the only such character, so all eleven results are Panda.
  allSuper.rarityWeights = {{Rarity::SuperRare, 1, 3, 1}};
  allSuper.hasTenGachaGuarantee = false;
  GachaPanel* superPanel = MakePanel(allSuper);
  superPanel->PurchaseTenGachaButtonOnClick();
  // No step has run since the purchase, so the reveal has shown nothing when it is closed.
  Reveal(superPanel)->CloseViewButtonOnClick();
  ASSERT_EQ(chat.sent.size(), 1u);
  EXPECT_EQ(chat.sent[0].parameters["characterName"], "Panda");
  EXPECT_TRUE(CharacterSaves::Owns("Panda"));
  // Announcing above granted nothing, so the first Panda is new and the other ten pay one item 3
  // each.
  EXPECT_EQ(manager->GetItemAmount(3), 10);
}

// Each round kills a child in the middle of drawing, then the parent reads the saved files and
// checks that the results add up to the coins spent. The state carries over, so a later round also
// covers what the earlier ones saved.
TEST_F(GachaTest, AKillDuringTheRevealKeepsEveryResultPaidFor) {
  const std::string prefsFile = temp / "prefs.db";
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
  // Written with the file store in place, so the first child finds it. It pays for 100 ten-draws
  // over all four rounds.
  manager->AddCoins(100000 - manager->GetCoinNum());
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  // Every repeat gives one item 1: an owned flag or one item per result.
  GachaPoolInfo pool = Pool();
  for (auto& row : pool.rarityWeights) row.repeatRewardItemId = 1, row.repeatRewardAmount = 1;
  const std::vector<std::string> names = {"Fox", "Shiba", "Lion", "Panda"};
  int paidDraws = 0;
  for (int round = 0; round < 4; ++round) {
    // The delay grows from 250000 to 460000 over the rounds, so that the kills fall at different
    // points of a draw. The body runs in the child, and the parent learns of it only through the
    // files.
    ASSERT_TRUE(KillChildAfter(250000 + 70000 * round, [&] {
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
      pf::DestroyImmediate(manager->gameObject());
      manager = MakeManager();
      pf::Random::Seed(static_cast<uint64_t>(round) + 11);
      GachaPanel* panel = MakePanel(pool);
      // Has no way out of its own; the kill ends it.
      for (;;) {
        if (!panel->IsPlaying()) panel->PurchaseTenGachaButtonOnClick();
        runner.Step();
        if (GachaAnimationView* view = Reveal(panel); view && view->IsShowingResults()) view->NextResultButtonOnClick();
      }
    }));
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
    pf::DestroyImmediate(manager->gameObject());
    // As the program starts: a change the kill interrupted is finished before a balance is read.
    ItemManager::FinishInterruptedChange(temp.path.string());
    manager = MakeManager();
    // Counts from the first round on. With 98000 coins left it is 20 draws, that is two ten-draws,
    // and 22 results must be accounted for.
    paidDraws = (100000 - manager->GetCoinNum()) / 100;
    EXPECT_EQ(paidDraws % 10, 0);
    // Eleven results per ten-draw paid, every one of them saved.
    EXPECT_EQ(Owned(names) + manager->GetItemAmount(1), paidDraws / 10 * 11) << "round " << round;
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  EXPECT_GT(paidDraws, 0);  // the children got to draw
}

// Validate gives back an empty text for a sound pool and otherwise the reason. Each change is made
// to a new Pool, so one case does not affect the next.
TEST_F(GachaTest, APoolThatBreaksTheDrawsRulesIsRefusedNamingIt) {
  struct Case {
    const char* label;
    std::function<void(GachaPoolInfo&)> change;
    const char* reason;  // empty: sound
  };
  const Case cases[] = {
      {"as shipped", [](GachaPoolInfo&) {}, ""},
      {"a rarity twice", [](GachaPoolInfo& p) { p.rarityWeights.push_back({Rarity::Rare, 5, 2, 1}); }, "occurs twice"},
      {"a weighted rarity without a character",
       [](GachaPoolInfo& p) { p.characterPool.pop_back(); }, "SuperRare can come out"},
      {"a rarity without a released character",
       [](GachaPoolInfo& p) { p.characterPool.back() = nullptr; }, "SuperRare can come out"},
      {"all weights 0: the last row comes out",
       [](GachaPoolInfo& p) {
         // With weights of 0 the last row comes out, and its only character, Panda, is removed
         // below. The guarantee goes off so that only the ordinary draw can be the reason.
         p.rarityWeights = {{Rarity::Normal, 0, 1, 1}, {Rarity::SuperRare, 0, 3, 1}};
         p.characterPool.pop_back();
         p.hasTenGachaGuarantee = false;
       },
       "SuperRare can come out"},
      {"an unweighted rarity without a character is fine",
       [](GachaPoolInfo& p) {
         // The remaining weights of 70 and 25 use the numbers 0 to 94, all taken before this row
         // is reached.
         p.rarityWeights[2].weight = 0;
         p.characterPool.pop_back();
         p.hasTenGachaGuarantee = false;
       },
       ""},
      {"a guarantee without a row at or above it",
       [](GachaPoolInfo& p) {
         p.rarityWeights.pop_back();
         p.characterPool.pop_back();
         p.tenGachaGuaranteeRarity = Rarity::SuperRare;
       },
       "no row at or above it"},
      {"the guaranteed rows yield a rarity without a character",
       [](GachaPoolInfo& p) {
         // An ordinary draw can only give Normal, which has characters. The guaranteed one sees
         // the SuperRare row alone, takes it in spite of its weight of 0 as the last row, and
         // finds no character.
         p.rarityWeights = {{Rarity::Normal, 1, 1, 1}, {Rarity::SuperRare, 0, 3, 1}};
         p.characterPool.pop_back();
         p.tenGachaGuaranteeRarity = Rarity::Rare;
       },
       "SuperRare can come out"},
      {"a negative weight", [](GachaPoolInfo& p) { p.rarityWeights[0].weight = -1; }, "negative weight"},
      {"a price in items", [](GachaPoolInfo& p) { p.entityType = EntityType::Item; }, "not coins or diamonds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GachaPoolInfo pool = Pool();
    c.change(pool);
    const std::string why = pool.Validate();
    if (std::string(c.reason).empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // Read from its asset, the refusal names the pool.
  std::string error;
  pf::Json json = {{"gachaPoolName", "BrokenPool"},
                   {"entityType", "Coin"},
                   {"cost", 10},
                   {"rarityWeights", {{{"rarity", "Normal"}, {"weight", 1}}, {{"rarity", "Normal"}, {"weight", 2}}}},
                   {"characterPool", {"Fox"}}};
  EXPECT_FALSE(GachaPoolInfo::FromJson(json, error));
  EXPECT_NE(error.find("BrokenPool"), std::string::npos) << error;
  EXPECT_NE(error.find("occurs twice"), std::string::npos) << error;
  json["rarityWeights"] = {{{"rarity", "Normal"}, {"weight", 1}}};
  EXPECT_TRUE(GachaPoolInfo::FromJson(json, error)) << error;
  // A super-rare released only later does not count.
  json["rarityWeights"] = {{{"rarity", "Normal"}, {"weight", 1}}, {{"rarity", "SuperRare"}, {"weight", 1}}};
  json["characterPool"] = pf::Json::array({"Fox", "Owl"});
  EXPECT_FALSE(GachaPoolInfo::FromJson(json, error));
  EXPECT_NE(error.find("SuperRare can come out"), std::string::npos) << error;
  json["characterPool"] = {"NoSuchAnimal"};
  EXPECT_FALSE(GachaPoolInfo::FromJson(json, error));
  EXPECT_NE(error.find("NoSuchAnimal"), std::string::npos) << error;
}

// A character's chance is its rarity's share of the total weight divided by the number of
// characters of that rarity: 70 / 4 = 17.50, 25 / 2 = 12.50 and 5 / 1 = 5.00.
TEST(GachaRatesTest, EachCharacterGetsItsRaritysShareSplitEvenly) {
  const std::vector<Row> rows = {{Rarity::Normal, 70, 0, 0}, {Rarity::Rare, 25, 0, 0}, {Rarity::SuperRare, 5, 0, 0}};
  std::vector<std::shared_ptr<CharacterData>> characters;
  for (int i = 0; i < 4; ++i) characters.push_back(Animal("N" + std::to_string(i), Rarity::Normal));
  for (int i = 0; i < 2; ++i) characters.push_back(Animal("R" + std::to_string(i), Rarity::Rare));
  characters.push_back(Animal("S", Rarity::SuperRare));
  EXPECT_EQ(GachaInfoPopup::ChanceText(rows, characters, Rarity::Normal), "17.50%");
  EXPECT_EQ(GachaInfoPopup::ChanceText(rows, characters, Rarity::Rare), "12.50%");
  EXPECT_EQ(GachaInfoPopup::ChanceText(rows, characters, Rarity::SuperRare), "5.00%");
}

TEST_F(GachaTest, EventPoolsAreListedOnlyDuringAnEventOrInATestBuildHighestPriorityFirst) {
  std::vector<GachaPoolInfo> pools(3, Pool());
  // Priorities of 1, 9 and 5 match neither the order of the list nor its reverse, so the sorting
  // has to do the work.
  pools[0].gachaPoolName = "Low", pools[0].priority = 1;
  pools[1].gachaPoolName = "Event", pools[1].priority = 9, pools[1].isInEvent = true;
  pools[2].gachaPoolName = "High", pools[2].priority = 5;
  auto names = [](const std::vector<GachaPoolInfo>& listed) {
    std::vector<std::string> out;
    for (const auto& p : listed) out.push_back(p.gachaPoolName);
    return out;
  };
  EXPECT_EQ(names(ListedGachaPools(pools)), (std::vector<std::string>{"High", "Low"}));
  Values::SetTriggered(Values::IS_DURING_EVENT);
  EXPECT_EQ(names(ListedGachaPools(pools)), (std::vector<std::string>{"Event", "High", "Low"}));
  // ListedGachaPools counts each call as an opening of the view, and it was called twice above.
  EXPECT_EQ(PlayerPrefs::GetInt("open_gacha_view"), 2);
}

}  // namespace

namespace {

TEST_F(GachaTest, TheRatesPopupListsTheReleasedCharactersHighestRarityFirst) {
  GachaPanel* panel = MakePanel();
  panel->InfoButtonOnClick();
  auto* popup = dynamic_cast<GachaInfoPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(popup, nullptr);
  pf::Transform& rows = popup->entryInfoHolderT->transform();
  ASSERT_EQ(rows.childCount(), 4);
  std::vector<std::string> names, chances;
  for (int i = 0; i < rows.childCount(); ++i) {
    auto* row = rows.GetChild(i)->gameObject()->GetComponent<EntryInfoRenderer>();
    names.push_back(row->characterData->characterName);
    chances.push_back(row->entryContentText->text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Panda", "Lion", "Fox", "Shiba"}));
  // Lion has all of the Rare share of 25, while Fox and Shiba split the 70 of Normal. The two keep
  // their order from the pool.
  EXPECT_EQ(chances, (std::vector<std::string>{"5.00%", "25.00%", "35.00%", "35.00%"}));
  EXPECT_EQ(popup->gachaPoolTitleText->text, "TestPool");
}

// Each row's info button opens the information view of that row's character over the rates.
TEST_F(GachaTest, ARatesRowsInfoButtonOpensItsCharactersView) {
  RosterUi::RegisterTemplates();
  GachaPanel* panel = MakePanel();
  panel->InfoButtonOnClick();
  auto* rates = dynamic_cast<GachaInfoPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(rates, nullptr);
  pf::Transform& rows = rates->entryInfoHolderT->transform();
  ASSERT_EQ(rows.childCount(), 4);
  // Lion and Shiba. Trying two rows catches a button that opens the same character whichever row
  // it is on.
  for (int i : {1, 3}) {
    pf::GameObject* row = rows.GetChild(i)->gameObject();
    const std::string name = row->GetComponent<EntryInfoRenderer>()->characterData->characterName;
    SCOPED_TRACE(name);
    pf::GameObject* button = nullptr;
    for (int c = 0; c < row->ChildCount(); ++c)
      if (row->GetChild(c)->Name() == "InfoButton") button = row->GetChild(c);
    ASSERT_NE(button, nullptr);
    button->GetComponent<pf::Button>()->Press();
    auto* view = dynamic_cast<CharacterInfoView*>(screen->GetCurrentPopup());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->currentCharacterData, nullptr);
    EXPECT_EQ(view->currentCharacterData->characterName, name);
    EXPECT_EQ(view->characterNameText->text, Translations::Translate(name, name));
    view->Close();
    runner.Step(40);
    EXPECT_EQ(screen->GetCurrentPopup(), rates);  // the rates stay open beneath
  }
}

}  // namespace

namespace {

TEST_F(GachaTest, ThePopupOpensAtTheNamedPoolAndStaysWhileADrawPlays) {
  GachaPopup* popup = nullptr;
  screen->OpenPopup<GachaPopup>("Popups/GachaPopup", [&](GachaPopup* p) {
    popup = p;
    p->Init("NormalCoinGacha");
  });
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->gachaPanels.size(), 2u);  // the event pool waits for its event
  EXPECT_EQ(popup->gachaPanels[0]->GachaPanelName(), "DiamondGacha");
  EXPECT_EQ(popup->slideWindowPanel->currentPanelIndex, 1);
  GachaPanel* normal = popup->gachaPanels[1].Get();
  EXPECT_EQ(popup->GetGachaStartButton("NormalCoinGacha"), normal->startButtonObj.Get());
  EXPECT_EQ(popup->GetGachaStartButton("NoSuchPool"), nullptr);

  // Takes the price from the pool itself, so the balance covers exactly one draw whatever that
  // price is.
  manager->AddCoins(normal->gachaPoolInfo->cost - manager->GetCoinNum());
  normal->PurchaseButtonOnClick();
  ASSERT_TRUE(normal->IsPlaying());
  ASSERT_NE(popup->GetEndGachaButton(), nullptr);
  // The same press works further down, once closing the reveal has ended the draw.
  popup->CloseButtonOnClick();
  EXPECT_FALSE(popup->IsClosing());
  Reveal(normal)->CloseViewButtonOnClick();
  popup->CloseButtonOnClick();
  EXPECT_TRUE(popup->IsClosing());
}

}  // namespace
