#pragma once
// Skins: face wear, head wear and wings put on a character's body. A skin is owned once for the
// whole roster ("has_skin_" + name, granted as a reward of kind Skin); each character wears at most
// one skin of each kind (characterName + "_face_wear" / "_head_wear" / "_wing").
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/saved_value.h"
#include "game/board/enums.h"
#include "platform/core/json.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

class SkinSystem {
 public:
  static constexpr const char* kAssetPath = "Configuration/SkinSystem";

  enum class SkinType { FaceWear, HeadWear, Wing };
  enum class SkinPosition { Head, Eye, RightEye, Neck, LeftTopFace, LeftBottomFace, RightBottomFace, Mouth, CrossFace, Wing };
  static constexpr int kSkinTypeCount = 3;
  static constexpr int kSkinPositionCount = 10;

  struct SkinData {
    std::string skinSprite;  // the picture's name, which is the skin's name
    SkinType skinType = SkinType::FaceWear;
    SkinPosition skinPosition = SkinPosition::CrossFace;
    pf::Vec2 pivot{0.5f, 0.5f};
    const std::string& Name() const { return skinSprite; }
  };

  std::vector<SkinData> skinDatas;  // display order

  // Name -> record, built on first use.
  const std::map<std::string, SkinData>& NameToSkinDataDict();
  static const std::vector<SkinPosition>& GetSkinPositionsOfSkinType(SkinType skinType);
  // The catalogue's skins of that kind: owned ones first, each group in catalogue order.
  std::vector<SkinData> GetSkinsOfType(SkinType skinType) const;
  static std::string GetWearingSkinEntryName(const std::string& characterName, SkinType skinType);
  // The saved name of the skin of that kind the character wears; "" for none.
  static SavedValue<std::string> WearingSkin(const std::string& characterName, SkinType skinType);
  static std::string GetWearingSkinName(const std::string& characterName, SkinType skinType);
  // An empty name clears the kind.
  static void SetWearingSkinName(const std::string& characterName, SkinType skinType, const std::string& skinName);
  // The records worn, face wear, head wear, wing; an unknown name is logged and skipped.
  std::vector<SkinData> GetCharacterWearingSkins(const std::string& characterName);

  // Nothing (with the reason in error) for a malformed catalogue or a name given twice.
  static std::optional<SkinSystem> FromJson(const pf::Json& json, std::string& error);
  // The running game's shipped catalogue (its context's); empty (with an error line) when it can't
  // be used.
  static SkinSystem& Shipped();

 private:
  std::optional<std::map<std::string, SkinData>> nameToSkinDataDict;
};

namespace PellmoraKit {
template <>
struct EnumNames<SkinSystem::SkinType> {
  static constexpr std::array<std::string_view, 3> names{"FaceWear", "HeadWear", "Wing"};
};
template <>
struct EnumNames<SkinSystem::SkinPosition> {
  static constexpr std::array<std::string_view, 10> names{"Head",           "Eye",   "RightEye", "Neck",
                                                          "LeftTopFace",    "LeftBottomFace", "RightBottomFace",
                                                          "Mouth",          "CrossFace",      "Wing"};
};
}  // namespace PellmoraKit

// The placer on a character body: one holder per place, skins put on and taken off.
class CharacterSkinRenderer : public pf::Component {
 public:
  SkinSystem* skinSystem = nullptr;  // the shipped catalogue when unset
  // Holders by SkinPosition; LeftTopFace shares LeftBottomFace's holder.
  std::array<pf::Ref<pf::GameObject>, SkinSystem::kSkinPositionCount> holders;
  // Side of the body in its parent's units; a skin picture is sized from it.
  float bodySide = 1;

  void Init(const std::string& characterName);
  void Init(const std::vector<SkinSystem::SkinData>& skinDatas);
  void InstantiateSkinAtPosition(SkinSystem::SkinPosition position, const SkinSystem::SkinData& skin);
  void ResetSkinAtPosition(SkinSystem::SkinPosition position);
  void ResetSkinType(SkinSystem::SkinType skinType);
  void ResetSkin();
  // The skin object shown at a position, null when none.
  pf::GameObject* ShownAt(SkinSystem::SkinPosition position) const;

  // Where each holder sits on a body, in body units (-1..1 across the picture).
  static pf::Vec2 HolderPlace(SkinSystem::SkinPosition position);
  // Adds the holders to a menu body (UI) or a body in play (world sprites at sortingOrder + 1).
  static CharacterSkinRenderer* AddToUiBody(pf::GameObject* body, float side);
  static CharacterSkinRenderer* AddToWorldBody(pf::GameObject* body, float side, int sortingOrder);

 private:
  pf::GameObject* Holder(SkinSystem::SkinPosition position) const;
  bool world = false;
  int sortingOrder = 0;
};
