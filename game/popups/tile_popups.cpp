/*
 * Turns the tiles of a level into a row of clickable icons and shows one tile's picture, name and
 * description when its icon is clicked. The panel reduces the level to distinct names, pairs them
 * by index with pictures from the tile table, makes the icons and then spaces them. The click
 * action of an icon holds the whole name list, which travels to the popup as its paging state. In
 * the popup the paging methods move tileIdx and call Init again, which redraws the tile and
 * refreshes the buttons. The popup needs its tileSystem before Init, or no name is found.
 */
#include "game/popups/tile_popups.h"

#include <algorithm>

#include "foundation/localization.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/board/tile_info.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

pf::SpritePtr TileSprite(const std::string& artKey) {
  return !artKey.empty() && Art::Has(artKey) ? Art::Sprite(artKey) : nullptr;
}

// emplace keeps the first entry when a tile name occurs twice, the same entry the popup finds with
// its search from the front.
std::map<std::string, pf::SpritePtr> TileSprites(const TileSystem& tileSystem) {
  std::map<std::string, pf::SpritePtr> sprites;
  for (const auto& pair : tileSystem.tileNameSpritePairs) sprites.emplace(pair.tileName, TileSprite(pair.sprite));
  return sprites;
}

// ---------------------------------------------------------------------------------------------
// One icon

void TileRenderer::Init(const std::string& name, pf::SpritePtr sprite, std::function<void()> clickAction) {
  tileName = name;
  tileOnClickAction = std::move(clickAction);
  if (pf::UIImage* image = tileImage.Get()) {
    image->SetSprite(sprite);
    // An icon without a picture keeps its place but shows nothing.
    image->color = sprite ? pf::Color::White() : pf::Color{1, 1, 1, 0};
  }
}

// Without an action of its own the icon opens the description of its tile alone, with no paging.
void TileRenderer::TileOnClicked() {
  if (tileOnClickAction) {
    tileOnClickAction();
    return;
  }
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  const std::string name = tileName;
  screen->OpenPopup<TileDescriptionPopup>(ITileDescriptionPopup::kKey,
                                          [name](TileDescriptionPopup* popup) { popup->Init(name); });
}

// ---------------------------------------------------------------------------------------------
// The row

namespace {

pf::GameObject* PlainIcon(pf::GameObject* parent) {
  pf::GameObject* icon = pf::CreateUIObject("TileRenderer", parent);
  icon->GetComponent<pf::RectTransform>()->SetSizeDelta({TileDisplayPanel::kIconSize, TileDisplayPanel::kIconSize});
  auto* image = icon->AddComponent<pf::UIImage>();
  auto* renderer = icon->AddComponent<TileRenderer>();
  renderer->tileImage = image;
  auto* button = icon->AddComponent<pf::Button>();
  // The handler holds a Ref and tests it, so a click does nothing once the renderer is gone.
  button->onClick.Add([ref = pf::Ref<TileRenderer>(renderer)] {
    if (TileRenderer* r = ref.Get()) r->TileOnClicked();
  });
  return icon;
}

}  // namespace

std::string TileDisplayPanel::GetCoverTypeTokenName(CoverType coverType) {
  switch (coverType) {
    case CoverType::None: return "";
    // The three strengths share one token, so a level with both MinusOne and MinusThree covers
    // gets a single icon for them.
    case CoverType::MinusOne:
    case CoverType::MinusTwo:
    case CoverType::MinusThree: return TileSystem::kMinusSign;
    default: return std::string(EnumName(coverType));
  }
}

std::vector<std::string> TileDisplayPanel::DistinctTileNames(const LevelInfo& level) {
  std::vector<std::string> names;
  for (const LevelRow& row : level.Tiles)
    for (const TilePtr& tile : row.Tiles) {
      if (!tile) continue;
      std::string name;
      // Plain and random bubbles are listed by their cover, not by their own name. One without a
      // cover yields an empty name and is dropped below, so the covers None, MinusOne, MinusThree
      // in a row add just one entry.
      if (auto* bubble = dynamic_cast<const BubbleTileInfo*>(tile.get()))
        name = GetCoverTypeTokenName(bubble->CoverType);
      else if (auto* random = dynamic_cast<const RandomBubbleTileInfo*>(tile.get()))
        name = GetCoverTypeTokenName(random->CoverType);
      else
        name = tile->GetTileName();
      if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
      pf::Log::Debug("level tile: " + name);
      names.push_back(name);
    }
  return names;
}

void TileDisplayPanel::Init(const TileSystem& tileSystem, const LevelInfo& level) {
  const auto lookup = TileSprites(tileSystem);
  const std::vector<std::string> names = DistinctTileNames(level);
  std::vector<pf::SpritePtr> sprites;
  for (const std::string& name : names) {
    auto it = lookup.find(name);
    // A name missing from the table still gets a null entry, because the other Init matches names
    // and pictures by index.
    sprites.push_back(it != lookup.end() ? it->second : nullptr);
  }
  Init(names, sprites);
}

void TileDisplayPanel::Init(const std::vector<std::string>& names, const std::vector<pf::SpritePtr>& sprites) {
  if (sprites.size() < names.size())
    pf::Log::Warning("tile row: " + std::to_string(names.size() - sprites.size()) + " of " +
                     std::to_string(names.size()) + " icons have no picture");
  for (size_t k = 0; k < names.size(); ++k) {
    pf::GameObject* icon = tileRendererTemplate ? tileRendererTemplate(gameObject()) : PlainIcon(gameObject());
    TileRenderer* renderer = icon ? icon->GetComponent<TileRenderer>() : nullptr;
    if (!renderer) {
      pf::Log::Error("the tile icon template made no tile renderer");
      continue;
    }
    const std::string name = names[k];
    // Setting an action makes the icon take the first branch of TileRenderer::TileOnClicked, and
    // the copied list lets the popup page through the entire row from this icon.
    renderer->Init(name, k < sprites.size() ? sprites[k] : nullptr, [names, name] { TileOnClicked(names, name); });
  }
  LayOut();
}

void TileDisplayPanel::TileOnClicked(const std::vector<std::string>& names, const std::string& name) {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  screen->OpenPopup<TileDescriptionPopup>(ITileDescriptionPopup::kKey,
                                          [names, name](TileDescriptionPopup* popup) { popup->Init(names, name); });
}

std::vector<TileRenderer*> TileDisplayPanel::Icons() const {
  std::vector<TileRenderer*> icons;
  for (pf::GameObject* child : gameObject()->Children())
    if (auto* renderer = child->GetComponent<TileRenderer>()) icons.push_back(renderer);
  return icons;
}

void TileDisplayPanel::LayOut() {
  const std::vector<TileRenderer*> icons = Icons();
  if (icons.empty()) return;
  const float width = GetComponent<pf::RectTransform>()->rect().width;
  const auto count = static_cast<float>(icons.size());
  // A long row shrinks its icons to stay within the panel.
  float size = kIconSize, gap = kIconSpacing;
  // Ten icons need 10 * 120 + 9 * 16 = 1344; in a panel 672 wide k is 0.5, giving icons of 60 and
  // gaps of 8, which fill it exactly. A width of 0 leaves the full size.
  if (const float need = count * size + (count - 1) * gap; width > 0 && need > width) {
    const float k = width / need;
    size *= k;
    gap *= k;
  }
  // Centre of the first icon, chosen so that the row is symmetric about 0. Three full-size icons
  // span 392, so left is -196 + 60 = -136 and the centres are -136, 0 and 136.
  const float left = -(count * size + (count - 1) * gap) / 2 + size / 2;
  for (size_t i = 0; i < icons.size(); ++i) {
    auto* rt = icons[i]->GetComponent<pf::RectTransform>();
    rt->SetSizeDelta({size, size});
    rt->SetAnchoredPosition({left + static_cast<float>(i) * (size + gap), 0});
  }
}

// ---------------------------------------------------------------------------------------------
// The description popup

void TileDescriptionPopup::Init(const std::string& tileName) {
  // Leaves tileNames and tileIdx alone: the paging methods set the index first and rely on it
  // surviving this call. The name is recorded even when the table lacks it.
  shownName = tileName;
  const TileSystem::TileNameSpritePair* found = nullptr;
  if (tileSystem)
    for (const auto& pair : tileSystem->tileNameSpritePairs)
      if (pair.tileName == tileName) {
        found = &pair;
        break;
      }
  if (!found) {
    pf::Log::Error("sprite not found! (" + tileName + ")");
  } else {
    if (pf::UIImage* image = tileImage.Get()) image->SetSprite(TileSprite(found->sprite));
    if (pf::Text* text = tileNameText.Get()) text->text = Translations::Translate(tileName);
    // The description's key is the name plus a suffix, as in MinusSign and MinusSignDescription,
    // so a tile needs both entries in the translations.
    if (pf::Text* text = tileDescriptionText.Get()) text->text = Translations::Translate(tileName + "Description");
  }
  UpdateButtonStatuses();
}

void TileDescriptionPopup::Init(const std::vector<std::string>& names, const std::string& tileName) {
  auto it = std::find(names.begin(), names.end(), tileName);
  if (it == names.end()) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    pf::Log::Error("tilen name " + tileName + " should be contained in tileNames " + joined);
    // With -1 the popup still pages: the previous button is hidden and the next one leads to index
    // 0.
    tileIdx = -1;
  } else {
    tileIdx = static_cast<int>(it - names.begin());
  }
  // Must be in place before the call below, which decides from it whether the buttons show.
  tileNames = names;
  Init(tileName);
}

void TileDescriptionPopup::NextButtonOnClicked() {
  if (tileNames.empty() || tileIdx + 1 >= static_cast<int>(tileNames.size())) return;
  ++tileIdx;
  Init(tileNames[static_cast<size_t>(tileIdx)]);
}

void TileDescriptionPopup::PrevButtonOnClicked() {
  if (tileNames.empty() || tileIdx - 1 < 0) return;
  --tileIdx;
  Init(tileNames[static_cast<size_t>(tileIdx)]);
}

void TileDescriptionPopup::UpdateButtonStatuses() {
  // An empty list means a popup for a single tile, and both buttons are hidden.
  const bool paging = !tileNames.empty();
  if (pf::GameObject* prev = prevButtonObj.Get()) prev->SetActive(paging && tileIdx >= 1);
  if (pf::GameObject* next = nextButtonObj.Get())
    next->SetActive(paging && tileIdx + 1 < static_cast<int>(tileNames.size()));
}

}  // namespace PellmoraKit
