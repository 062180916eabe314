// Skins: worn entries, one skin per kind on a body, the order of a kind's tab.
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/roster/skin_system.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"

using SkinType = SkinSystem::SkinType;
using Pos = SkinSystem::SkinPosition;

namespace {

// Loads a five-skin catalogue and dresses an empty UI body from it. Three head wear skins sit at
// three different positions, and two face wear skins at two positions that share a holder, which
// lets the tests tell a clash of kind from a clash of place.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    std::string error;
    auto loaded = SkinSystem::FromJson(pf::Json::parse(R"({"skinDatas": [
        {"skinSprite": "Crown", "skinType": "HeadWear", "skinPosition": "Head"},
        {"skinSprite": "Bow", "skinType": "HeadWear", "skinPosition": "Neck"},
        {"skinSprite": "Blush", "skinType": "FaceWear", "skinPosition": "LeftBottomFace"},
        {"skinSprite": "StarSticker", "skinType": "FaceWear", "skinPosition": "LeftTopFace"},
        {"skinSprite": "Monocle", "skinType": "HeadWear", "skinPosition": "RightEye"}]})"),
                                       error);
    ASSERT_TRUE(loaded) << error;
    // Copied into the member because the placer keeps a pointer to it. That pointer stays good for
    // the whole test, which one into the local result would not.
    system = *loaded;
    body = pf::CreateUIObject("Body");
    placer = CharacterSkinRenderer::AddToUiBody(body, 400);
    placer->skinSystem = &system;
  }
  const SkinSystem::SkinData& Skin(const std::string& name) { return system.NameToSkinDataDict().at(name); }
  // Gives the name of the object shown at a position, or an empty text when there is none. The
  // object is named after the skin's position and not after the skin, so Bow reads as "Neck".
  std::string Shown(Pos p) const {
    pf::GameObject* o = placer->ShownAt(p);
    return o ? o->Name() : "";
  }
  pf::HeadlessRunner runner;
  SkinSystem system;
  pf::GameObject* body = nullptr;
  CharacterSkinRenderer* placer = nullptr;
};

// FaceWear becomes face_wear, joined to the character's name by an underscore.
TEST_F(SkinTest, WornEntriesAreNamedAfterTheKindInSnakeCase) {
  EXPECT_EQ(SkinSystem::GetWearingSkinEntryName("Fox", SkinType::FaceWear), "Fox_face_wear");
  EXPECT_EQ(SkinSystem::GetWearingSkinEntryName("Fox", SkinType::HeadWear), "Fox_head_wear");
  EXPECT_EQ(SkinSystem::GetWearingSkinEntryName("Fox", SkinType::Wing), "Fox_wing");
  SkinSystem::SetWearingSkinName("Fox", SkinType::HeadWear, "Bow");
  // Setting a name does not check it against the catalogue. The unknown one is noticed on reading,
  // where it is logged as an error and left out, so one of the two saved entries comes back.
  SkinSystem::SetWearingSkinName("Fox", SkinType::FaceWear, "Gone");
  const auto worn = system.GetCharacterWearingSkins("Fox");
  ASSERT_EQ(worn.size(), 1u);
  EXPECT_EQ(worn[0].Name(), "Bow");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Unknown skin name Gone"));
}

TEST_F(SkinTest, ABodyShowsOneSkinOfEachKind) {
  // No runner step is taken in this test, so a replaced skin has to leave its holder within the
  // call that replaces it.
  placer->InstantiateSkinAtPosition(Pos::Head, Skin("Crown"));
  placer->InstantiateSkinAtPosition(Pos::Neck, Skin("Bow"));  // head wear too: the crown comes off
  EXPECT_EQ(Shown(Pos::Head), "");
  EXPECT_EQ(Shown(Pos::Neck), "Neck");
  placer->InstantiateSkinAtPosition(Pos::LeftTopFace, Skin("StarSticker"));
  placer->InstantiateSkinAtPosition(Pos::LeftBottomFace, Skin("Blush"));  // one holder, one kind
  // Asking for the top of the face finds Blush, placed at the bottom: both positions lead to the
  // same holder, and the sticker has made way.
  EXPECT_EQ(Shown(Pos::LeftTopFace), "LeftBottomFace");
  EXPECT_EQ(placer->holders[static_cast<size_t>(Pos::LeftBottomFace)]->ChildCount(), 1);
  EXPECT_EQ(Shown(Pos::Neck), "Neck");  // other kinds stay

  // Head wear is the one kind saved for Fox. Init puts on the Monocle in place of the Bow, and
  // takes Blush off because no face wear is saved.
  SkinSystem::SetWearingSkinName("Fox", SkinType::HeadWear, "Monocle");
  placer->Init("Fox");  // dressed as saved: everything else comes off
  EXPECT_EQ(Shown(Pos::Neck), "");
  EXPECT_EQ(Shown(Pos::LeftBottomFace), "");
  EXPECT_EQ(Shown(Pos::RightEye), "RightEye");
}

// In the catalogue the head wear runs Crown, Bow, Monocle. The owned Bow and Monocle move to the
// front and keep that order between them, and the unowned Crown follows.
TEST_F(SkinTest, AKindListsOwnedSkinsFirstThenTheOthersInCatalogueOrder) {
  // Monocle is granted before Bow, so a list in the order of granting would fail here.
  CharacterSaves::SkinOwned("Monocle").Set(1);
  CharacterSaves::SkinOwned("Bow").Set(1);
  std::vector<std::string> names;
  for (const auto& skin : system.GetSkinsOfType(SkinType::HeadWear)) names.push_back(skin.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Bow", "Monocle", "Crown"}));
}

// The texts hold, in turn, a repeated name, a wing placed on the head, an unknown kind, a number
// as kind, an array as position, a number as name, and an entry that is not an object. Wrong JSON
// types must come back as an error text, not as an exception.
TEST_F(SkinTest, CatalogueRefusesTwinNamesMisplacedKindsAndFieldsOfTheWrongType) {
  for (const char* bad : {R"({"skinDatas": [{"skinSprite": "A", "skinType": "Wing", "skinPosition": "Wing"},
                                            {"skinSprite": "A", "skinType": "Wing", "skinPosition": "Wing"}]})",
                          R"({"skinDatas": [{"skinSprite": "A", "skinType": "Wing", "skinPosition": "Head"}]})",
                          R"({"skinDatas": [{"skinSprite": "A", "skinType": "Hat", "skinPosition": "Head"}]})",
                          R"({"skinDatas": [{"skinSprite": "A", "skinType": 3, "skinPosition": "Wing"}]})",
                          R"({"skinDatas": [{"skinSprite": "A", "skinType": "Wing", "skinPosition": ["Wing"]}]})",
                          R"({"skinDatas": [{"skinSprite": 7, "skinType": "Wing", "skinPosition": "Wing"}]})",
                          R"({"skinDatas": [5]})"}) {
    // Declared inside the loop, so each text has to produce its own message.
    std::string error;
    EXPECT_FALSE(SkinSystem::FromJson(pf::Json::parse(bad), error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
