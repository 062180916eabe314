/*
 * Reads the skin catalogue, keeps the name of the skin a character wears of a given kind in a
 * saved value, and puts worn skins on a body as pictures. FromJson turns the asset into checked
 * records, and GetCharacterWearingSkins matches saved names to those records. The placer then
 * hangs a picture under the holder of the record's place. AddToUiBody or AddToWorldBody must make
 * the holders before Init is called, since without a holder nothing is drawn.
 */
#include "characters/roster/skin_system.h"

#include <algorithm>
#include <stdexcept>

#include "characters/character_saves.h"
#include "characters/roster/character_art.h"
#include "foundation/extensions.h"
#include "foundation/game_context.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"

using PellmoraKit::EnumFromName;
using PellmoraKit::EnumName;
using SkinType = SkinSystem::SkinType;
using SkinPosition = SkinSystem::SkinPosition;

// The map holds copies taken at the first call, so later changes to skinDatas don't show in it.
// Fill the list before anything looks a skin by name.
const std::map<std::string, SkinSystem::SkinData>& SkinSystem::NameToSkinDataDict() {
  if (!nameToSkinDataDict) {
    nameToSkinDataDict.emplace();
    for (const auto& skin : skinDatas) nameToSkinDataDict->emplace(skin.Name(), skin);
  }
  return *nameToSkinDataDict;
}

// These lists serve twice: FromJson refuses a place outside its kind's list, and ResetSkinType
// clears the places listed. A new place must be added here, or skins there are refused on loading
// and missed when their kind is taken off.
const std::vector<SkinPosition>& SkinSystem::GetSkinPositionsOfSkinType(SkinType skinType) {
  static const std::vector<SkinPosition> face{SkinPosition::CrossFace, SkinPosition::LeftTopFace,
                                              SkinPosition::LeftBottomFace, SkinPosition::RightBottomFace,
                                              SkinPosition::Mouth};
  static const std::vector<SkinPosition> head{SkinPosition::Head, SkinPosition::Neck, SkinPosition::Eye,
                                              SkinPosition::RightEye};
  static const std::vector<SkinPosition> wing{SkinPosition::Wing};
  static const std::vector<SkinPosition> none;
  switch (skinType) {
    case SkinType::FaceWear:
      return face;
    case SkinType::HeadWear:
      return head;
    case SkinType::Wing:
      return wing;
  }
  return none;
}

// Two passes' worth of sorting is done in one by filling two lists and joining them, which keeps
// catalogue order inside both groups.
std::vector<SkinSystem::SkinData> SkinSystem::GetSkinsOfType(SkinType skinType) const {
  std::vector<SkinData> owned, others;
  for (const auto& skin : skinDatas) {
    if (skin.skinType != skinType) continue;
    (CharacterSaves::OwnsSkin(skin.Name()) ? owned : others).push_back(skin);
  }
  owned.insert(owned.end(), others.begin(), others.end());
  return owned;
}

// The save key comes from the enum's text name: for a character "Abc" and HeadWear it is
// "Abc_head_wear". Changing a SkinType name or the snake case rule would leave existing saves
// unread under their old keys.
std::string SkinSystem::GetWearingSkinEntryName(const std::string& characterName, SkinType skinType) {
  return characterName + "_" + StringExtensions::ToSnakeCase(std::string(EnumName(skinType)));
}

SavedValue<std::string> SkinSystem::WearingSkin(const std::string& characterName, SkinType skinType) {
  return {GetWearingSkinEntryName(characterName, skinType), ""};
}

std::string SkinSystem::GetWearingSkinName(const std::string& characterName, SkinType skinType) {
  return WearingSkin(characterName, skinType).Get();
}

// The name is stored as given, without a look at the catalogue or at ownership;
// GetCharacterWearingSkins is where an unknown name is noticed.
void SkinSystem::SetWearingSkinName(const std::string& characterName, SkinType skinType, const std::string& skinName) {
  WearingSkin(characterName, skinType).Set(skinName);
}

// The saved entry is left as it is when its name is unknown, so the skin shows again if the
// catalogue regains that name.
std::vector<SkinSystem::SkinData> SkinSystem::GetCharacterWearingSkins(const std::string& characterName) {
  std::vector<SkinData> worn;
  for (SkinType type : {SkinType::FaceWear, SkinType::HeadWear, SkinType::Wing}) {
    const std::string name = GetWearingSkinName(characterName, type);
    if (name.empty()) continue;
    const auto& dict = NameToSkinDataDict();
    if (auto it = dict.find(name); it != dict.end())
      worn.push_back(it->second);
    else
      pf::Log::Error("Unknown skin name " + name);
  }
  return worn;
}

namespace {
// A skin's kind or place, given by name; anything but a known name is refused.
template <class E>
bool ReadSkinEnum(const pf::Json& entry, const char* key, E& out) {
  // out is written only after the name has been parsed, so a refusal leaves the caller's value
  // untouched.
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return false;
  auto parsed = EnumFromName<E>(it->template get<std::string>());
  if (!parsed.has_value()) return false;
  out = parsed.value();
  return true;
}
}  // namespace

// Stops at the first bad entry and gives no partial catalogue, with the reason in error.
std::optional<SkinSystem> SkinSystem::FromJson(const pf::Json& json, std::string& error) {
  // Both a bare list and an object holding it under "skinDatas" are accepted. An object without
  // that key counts as an empty list, which is a valid catalogue with no skins.
  const pf::Json& list = json.is_object() ? json.value("skinDatas", pf::Json::array()) : json;
  if (!list.is_array()) {
    error = "skinDatas is not a list";
    return std::nullopt;
  }
  SkinSystem system;
  for (const pf::Json& entry : list) {
    SkinData skin;
    if (auto sprite = entry.find("skinSprite"); sprite != entry.end() && sprite->is_string())
      skin.skinSprite = sprite->get<std::string>();
    SkinType type{};
    SkinPosition position{};
    if (skin.skinSprite.empty() || !ReadSkinEnum(entry, "skinType", type) ||
        !ReadSkinEnum(entry, "skinPosition", position)) {
      error = "malformed skin " + entry.dump();
      return std::nullopt;
    }
    const auto& allowed = GetSkinPositionsOfSkinType(type);
    // Wings on Mouth, for instance, stop here. Past this check, clearing a skin's kind is sure to
    // reach the place its record names.
    if (std::find(allowed.begin(), allowed.end(), position) == allowed.end()) {
      error = "skin " + skin.skinSprite + " is placed where its kind can't go";
      return std::nullopt;
    }
    skin.skinType = type;
    skin.skinPosition = position;
    // A pivot is optional and stays at the centre, (0.5, 0.5), when absent; one that is present
    // must be exactly two numbers.
    if (auto pivot = entry.find("pivot"); pivot != entry.end()) {
      if (!pivot->is_array() || pivot->size() != 2 || !(*pivot)[0].is_number() || !(*pivot)[1].is_number()) {
        error = "skin " + skin.skinSprite + " has a malformed pivot";
        return std::nullopt;
      }
      skin.pivot = {(*pivot)[0].get<float>(), (*pivot)[1].get<float>()};
    }
    // The name is the key for both ownership and the worn entry, so two records sharing one could
    // not be told apart.
    for (const auto& other : system.skinDatas)
      if (other.Name() == skin.Name()) {
        error = "skin " + skin.Name() + " is named twice";
        return std::nullopt;
      }
    system.skinDatas.push_back(std::move(skin));
  }
  return system;
}

namespace {
// The running game's catalogue, read when the context makes it.
struct ShippedSkins {
  SkinSystem system;
  ShippedSkins() {
    // An absent asset leaves error at "missing", while one that fails to parse as a catalogue has
    // it replaced by FromJson's reason. Either way system stays empty and the game goes on without
    // skins.
    auto json = pf::Resources::LoadJson(SkinSystem::kAssetPath);
    std::string error = "missing";
    auto read = json ? SkinSystem::FromJson(*json, error) : std::nullopt;
    if (read)
      system = std::move(*read);
    else
      pf::Log::Error(std::string(SkinSystem::kAssetPath) + " can't be used (" + error + "): no skins");
  }
};
}  // namespace

// The catalogue belongs to the current context, so don't keep the reference beyond that context.
// It is not const because the name map is filled on first lookup.
SkinSystem& SkinSystem::Shipped() { return GameContext::Current().Own<ShippedSkins>().system; }

// ---- Placer ----

pf::Vec2 CharacterSkinRenderer::HolderPlace(SkinPosition position) {
  // Offsets are from the body's centre and callers scale them by half the side: on a body of side
  // 200, Head at 0.72 lands 72 units above the centre. Both left face places give the same point,
  // which fits their shared holder.
  switch (position) {
    case SkinPosition::Head:
      return {0, 0.72f};
    case SkinPosition::Eye:
      return {-0.24f, 0.2f};
    case SkinPosition::RightEye:
      return {0.24f, 0.2f};
    case SkinPosition::Neck:
      return {0, -0.62f};
    case SkinPosition::LeftTopFace:
    case SkinPosition::LeftBottomFace:
      return {-0.38f, -0.18f};
    case SkinPosition::RightBottomFace:
      return {0.38f, -0.18f};
    case SkinPosition::Mouth:
      return {0, -0.36f};
    case SkinPosition::CrossFace:
      return {0, 0.2f};
    case SkinPosition::Wing:
      return {0, 0.05f};
  }
  return {};
}

namespace {

// The holders in drawing order: the wings behind the body, the rest in front of it.
constexpr SkinPosition kFrontHolders[] = {SkinPosition::Head,           SkinPosition::Eye,
                                          SkinPosition::RightEye,       SkinPosition::Neck,
                                          SkinPosition::LeftBottomFace, SkinPosition::RightBottomFace,
                                          SkinPosition::Mouth,          SkinPosition::CrossFace};

// The two kinds of body differ in how a holder is made, so that step is passed in. make runs in
// kFrontHolders order, which sets the order in which the front holders are created.
template <class MakeHolder>
void AddHolders(CharacterSkinRenderer& placer, pf::GameObject* wingHolder, MakeHolder make) {
  placer.holders[static_cast<size_t>(SkinPosition::Wing)] = wingHolder;
  for (SkinPosition position : kFrontHolders) placer.holders[static_cast<size_t>(position)] = make(position);
  // This has to follow the loop, which is what fills the LeftBottomFace slot being shared.
  placer.holders[static_cast<size_t>(SkinPosition::LeftTopFace)] =
      placer.holders[static_cast<size_t>(SkinPosition::LeftBottomFace)];
}

}  // namespace

CharacterSkinRenderer* CharacterSkinRenderer::AddToUiBody(pf::GameObject* body, float side) {
  auto* placer = body->AddComponent<CharacterSkinRenderer>();
  placer->bodySide = side;
  auto make = [&](SkinPosition position) {
    pf::GameObject* holder = pf::CreateUIObject(std::string(EnumName(position)) + "Holder", body);
    auto* rt = holder->GetComponent<pf::RectTransform>();
    // A holder is a point without size; the skin under it brings its own.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition(HolderPlace(position) * (side / 2));
    return holder;
  };
  // The wing holder goes first, so the body's picture (drawn after it) covers it.
  pf::GameObject* wing = make(SkinPosition::Wing);
  wing->transform().SetSiblingIndex(0);
  AddHolders(*placer, wing, make);
  return placer;
}

// Holder order doesn't decide depth here. The body's sorting order is kept, and
// InstantiateSkinAtPosition sets the pictures just below or above it.
CharacterSkinRenderer* CharacterSkinRenderer::AddToWorldBody(pf::GameObject* body, float side, int order) {
  auto* placer = body->AddComponent<CharacterSkinRenderer>();
  placer->bodySide = side;
  placer->world = true;
  placer->sortingOrder = order;
  auto make = [&](SkinPosition position) {
    pf::GameObject* holder = pf::GameObject::Create(std::string(EnumName(position)) + "Holder", body);
    const pf::Vec2 at = HolderPlace(position) * (side / 2);
    holder->transform().SetLocalPosition({at.x, at.y, 0});
    return holder;
  };
  AddHolders(*placer, make(SkinPosition::Wing), make);
  return placer;
}

// The bound check covers values cast from a number; a negative one becomes a huge index and gives
// null too.
pf::GameObject* CharacterSkinRenderer::Holder(SkinPosition position) const {
  const auto index = static_cast<size_t>(position);
  return index < holders.size() ? holders[index].Get() : nullptr;
}

// Children already marked for destruction are passed over, so a skin on its way out isn't reported
// as shown. Asking for either left face place gives the same object.
pf::GameObject* CharacterSkinRenderer::ShownAt(SkinPosition position) const {
  pf::GameObject* holder = Holder(position);
  if (!holder) return nullptr;
  for (pf::GameObject* child : holder->Children())
    if (!child->IsDestroyPending()) return child;
  return nullptr;
}

void CharacterSkinRenderer::Init(const std::string& characterName) {
  SkinSystem& system = skinSystem ? *skinSystem : SkinSystem::Shipped();
  Init(system.GetCharacterWearingSkins(characterName));
}

// When the list holds two skins of one kind the later one stays, because putting a skin on first
// clears its kind.
void CharacterSkinRenderer::Init(const std::vector<SkinSystem::SkinData>& skinDatas) {
  ResetSkin();
  for (const auto& skin : skinDatas) InstantiateSkinAtPosition(skin.skinPosition, skin);
}

// A failure is logged and noted for crash reports, then thrown on under a fixed message, so Init
// stops before putting skins on a half-cleared body. The shared left holder is visited twice,
// which does no harm as the second visit finds it empty.
void CharacterSkinRenderer::ResetSkin() {
  try {
    for (int p = 0; p < SkinSystem::kSkinPositionCount; ++p) ResetSkinAtPosition(static_cast<SkinPosition>(p));
  } catch (const std::exception& e) {
    pf::Log::Error(std::string("Error when resetting skins : ") + e.what());
    pf::CrashKeys::SetCustomKey("ResetSkinException", e.what());
    throw std::runtime_error("Reset Skin Exception");
  }
}

// Children are destroyed at once rather than at a later point, so the old picture doesn't linger
// beside a new one put on straight after.
void CharacterSkinRenderer::ResetSkinAtPosition(SkinPosition position) {
  if (pf::GameObject* holder = Holder(position))
    for (pf::GameObject* child : holder->Children()) pf::DestroyImmediate(child);
}

void CharacterSkinRenderer::ResetSkinType(SkinType skinType) {
  for (SkinPosition position : SkinSystem::GetSkinPositionsOfSkinType(skinType)) ResetSkinAtPosition(position);
}

// position picks the holder and skin.skinPosition isn't read, so pass a place from the kind's own
// list; elsewhere a later ResetSkinType would miss it. The kind is cleared before the holder is
// looked up, so a missing holder still leaves the old skin off.
void CharacterSkinRenderer::InstantiateSkinAtPosition(SkinPosition position, const SkinSystem::SkinData& skin) {
  ResetSkinType(skin.skinType);
  pf::GameObject* holder = Holder(position);
  if (!holder) return;
  // Wings reach past the body and other skins cover about half of it: a body side of 200 gives 260
  // and 110.
  const float side = bodySide * (skin.skinType == SkinType::Wing ? 1.3f : 0.55f);
  const std::string name(EnumName(position));
  pf::SpritePtr picture = CharacterArt::Skin(skin.Name());
  if (world) {
    // With side 1.1 and pivot (0.5, 1) the offset is (0, -0.55), which brings the middle of the
    // picture's top edge onto the holder.
    pf::GameObject* object = pf::GameObject::Create(name, holder);
    // The pivot moves the picture so that the pivot point sits on the holder.
    object->transform().SetLocalPosition({(0.5f - skin.pivot.x) * side, (0.5f - skin.pivot.y) * side, 0});
    auto* sprite = object->AddComponent<pf::SpriteRenderer>();
    sprite->SetSprite(picture);
    sprite->SetSize({side, side});
    // For a body at order 5, wings draw at 4 and the other skins at 6. Keep both neighbouring
    // orders free of things that must not mix with skins.
    sprite->SetSortingOrder(skin.skinType == SkinType::Wing ? sortingOrder - 1 : sortingOrder + 1);
    return;
  }
  pf::GameObject* object = pf::CreateUIObject(name, holder);
  auto* rt = object->GetComponent<pf::RectTransform>();
  // Here the rect takes the pivot itself, so a zero anchored position is enough to put that point
  // on the holder.
  rt->SetPivot(skin.pivot);
  rt->SetAnchoredPosition({0, 0});
  rt->SetSizeDelta({side, side});
  object->transform().SetLocalScale({1, 1, 1});
  auto* image = object->AddComponent<pf::UIImage>();
  image->SetSprite(picture);
  image->preserveAspect = true;
  // Skins must not take touches meant for the body or the buttons beneath them.
  image->raycastTarget = false;
}
