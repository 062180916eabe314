// The gacha's templates, on our own art: the pool panels, the tab, the popup twin, the rates
// popup and the reveal with its foliage, bush, berry and flash painted by code.
#include <cmath>

#include "characters/character_look.h"
#include "characters/gacha/gacha_animation_view.h"
#include "characters/gacha/gacha_view.h"
#include "foundation/localization.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/page_widgets.h"

namespace GachaLook {
namespace {

using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;
using pf::Color;
using pf::Vec2;
namespace sdf = art::sdf;

// The keys of Paint's cache. A new value needs its own case there, or a blank canvas would be
// painted and kept for it.
enum class Picture { Leaf, Bush, GlowBush, CoinBerry, DiamondBerry, Shine, Heart, Star };

// Draws a picture on the first request and hands out the same shared sprite from then on, so
// building a template again costs no new painting. The shapes below are laid out around the centre
// and stay within -1 to 1 on both axes.
pf::SpritePtr Paint(Picture picture) {
  static std::map<Picture, pf::SpritePtr> painted;
  if (auto it = painted.find(picture); it != painted.end()) return it->second;
  art::Canvas c(256, 256, 128);
  switch (picture) {
    case Picture::Leaf:
      c.Fill(sdf::Ellipse({0, 0}, {0.95f, 0.42f}, 35), Color{0.18f, 0.5f, 0.2f, 1});
      c.Fill(sdf::Ellipse({-0.05f, 0.05f}, {0.8f, 0.3f}, 35), Color{0.28f, 0.66f, 0.27f, 1});
      c.Fill(sdf::Segment({-0.7f, -0.5f}, {0.7f, 0.5f}, 0.03f), Color{0.12f, 0.35f, 0.12f, 1});
      break;
    case Picture::Bush:
    case Picture::GlowBush: {
      const bool glow = picture == Picture::GlowBush;
      const Color dark = glow ? Color{0.55f, 0.85f, 0.35f, 1} : Color{0.14f, 0.42f, 0.18f, 1};
      const Color light = glow ? Color{0.85f, 1, 0.55f, 1} : Color{0.25f, 0.6f, 0.25f, 1};
      auto bush = sdf::Union({sdf::Circle({-0.45f, -0.2f}, 0.45f), sdf::Circle({0.45f, -0.2f}, 0.45f),
                              sdf::Circle({0, 0.2f}, 0.55f), sdf::Ellipse({0, -0.4f}, {0.9f, 0.32f})});
      // The outline is filled dark first, then the same shape shrunk by 0.08 is filled light on
      // top, which leaves a dark rim. Swapping the two fills would cover the light one.
      c.Fill(bush, dark);
      c.Fill(sdf::Grow(bush, -0.08f), light);
      // Three red dots that sit lower the farther they are from the middle: x = 0.1 gives y =
      // 0.02, while x = -0.5 and x = 0.5 both give y = -0.1.
      for (float x : {-0.5f, 0.1f, 0.5f}) c.Fill(sdf::Circle({x, 0.05f - std::abs(x) * 0.3f}, 0.08f), Color{1, 0.3f, 0.4f, 1});
      break;
    }
    case Picture::CoinBerry:
    case Picture::DiamondBerry: {
      const Color body = picture == Picture::CoinBerry ? Color{1, 0.75f, 0.15f, 1} : Color{0.35f, 0.75f, 1, 1};
      // The darker, larger circle goes first, so 0.08 of it stays visible as a rim around the
      // body. The highlight and the leaf have to follow the body to lie on top of it.
      c.Fill(sdf::Circle({0, -0.1f}, 0.7f), art::Shade(body, 0.7f));
      c.Fill(sdf::Circle({0, -0.1f}, 0.62f), body);
      c.Fill(sdf::Ellipse({-0.22f, 0.15f}, {0.18f, 0.1f}, 30), Color{1, 1, 1, 0.7f});
      c.Fill(sdf::Ellipse({0.1f, 0.72f}, {0.3f, 0.12f}, -20), Color{0.2f, 0.55f, 0.2f, 1});
      break;
    }
    case Picture::Shine:
      // The alpha falls linearly from the centre: 0.95 at distance 0, 0.475 at 0.5 and 0 at the
      // edge. The max keeps it from going negative for points past distance 1.
      c.Fill(sdf::Circle({0, 0}, 1), [](Vec2 p) {
        const float d = std::sqrt(p.x * p.x + p.y * p.y);
        return Color{1, 1, 1, std::max(0.f, 1 - d) * 0.95f};
      });
      break;
    case Picture::Heart:
      // Heart and star are plain white, which leaves their colour to the emitter that shows them.
      c.Fill(sdf::Heart({0, 0}, 0.9f), Color::White());
      break;
    case Picture::Star:
      c.Fill(sdf::Star({0, 0}, 0.95f, 0.4f, 5), Color::White());
      break;
  }
  return painted[picture] = pf::Sprite::FromImage(c.ToImage());
}

using CharacterLook::AddImage;
using CharacterLook::Label;

// A price button: the currency icon and its amount.
EntityRenderer* AddPriceButton(pf::GameObject* parent, const std::string& name, const std::string& label, Vec2 center,
                               pf::Button** buttonOut) {
  // AddButton hands back its label through this pointer. The label is then moved up to y = 28,
  // which frees the lower half of the button for the icon and amount row at about y = -25.
  pf::Text* text = nullptr;
  pf::Button* button = PopupLook::AddButton(parent, name, label, center, {400, 140}, PopupLook::kAcceptArt,
                                            Color::White(), &text);
  text->rectTransform()->SetAnchoredPosition({0, 28});
  text->fontSize = 40;
  // The renderer lives on the button itself. Its icon has no sprite and its amount no text until a
  // price is rendered into it. The caller gets the renderer as the result and the button through
  // buttonOut, which must not be null.
  auto* price = button->gameObject()->AddComponent<EntityRenderer>();
  price->entityImage = AddImage(button->gameObject(), "Icon", nullptr, {-70, -26}, {56, 56});
  price->entityAmountText = PopupLook::AddText(button->gameObject(), "Amount", "", {50, -24}, {180, 60}, 40,
                                               Palette::Label, pf::TextAnchor::MiddleLeft, true);
  *buttonOut = button;
  return price;
}

// Builds one pool panel with its texts and character picture still empty; only the parts that are
// the same for every pool are filled in here.
pf::GameObject* BuildPanel(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("GachaPanel", parent);
  root->GetComponent<pf::RectTransform>()->SetSizeDelta({980, 700});
  // A parent layout group reads the preferred size from here, so it has to be kept equal to the
  // size set on the root above.
  auto* layout = root->AddComponent<pf::LayoutElement>();
  layout->preferredHeight = 700;
  layout->preferredWidth = 980;
  auto* panel = root->AddComponent<GachaPanel>();
  pf::GameObject* back = Place(root, "Background", {0, 0}, {980, 680});
  panel->backgroundImage = PopupLook::AddSlicedArt(back, PopupLook::kPanelArt, Color{0.86f, 0.96f, 0.82f, 1});
  panel->backgroundImage->raycastTarget = false;
  // Siblings draw in the order they are created, so the bush must come before the character that
  // sits in it.
  AddImage(root, "Bush", Paint(Picture::Bush), {-250, -10}, {360, 300});
  panel->topCharacterImage = AddImage(root, "TopCharacter", nullptr, {-250, 110}, {260, 260});
  panel->titleText = Label(root, "Title", "", {150, 230}, {620, 100}, 58);
  PopupLook::AddText(root, "Hint", Tr("GachaPanelHint"), {170, 90}, {560, 160}, 36, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  pf::GameObject* sticker = Place(root, "SRchanceDoubledSticker", {360, 310}, {240, 90});
  PopupLook::AddSlicedArt(sticker, PopupLook::kDeclineArt, Color{1, 0.45f, 0.4f, 1})->raycastTarget = false;
  Label(sticker, "Text", Tr("SRChanceDoubled"), {0, 4}, {230, 80}, 30, Palette::Label);
  // The panel keeps the sticker's root rather than its text, so switching that one object on or
  // off takes the art and the text along.
  panel->SRchanceDoubledStickerObj = sticker;
  pf::Button* one = nullptr;
  pf::Button* ten = nullptr;
  panel->oneGachaEntityRenderer = AddPriceButton(root, "OneGachaButton", Tr("GachaOnce"), {-220, -220}, &one);
  panel->tenGachaEntityRenderer = AddPriceButton(root, "TenGachaButton", Tr("GachaTenTimes"), {220, -220}, &ten);
  // Of the two price buttons, the single draw is the one exposed as the start button.
  panel->startButtonObj = one->gameObject();
  OnClick(one, panel, [](GachaPanel& p) { p.PurchaseButtonOnClick(); });
  OnClick(ten, panel, [](GachaPanel& p) { p.PurchaseTenGachaButtonOnClick(); });
  pf::Button* info = PopupLook::AddButton(root, "InfoButton", "?", {420, -60}, {100, 100}, PopupLook::kNeutralArt);
  OnClick(info, panel, [](GachaPanel& p) { p.InfoButtonOnClick(); });
  return root;
}

// One cell of the ten-draw grid. The picture child has to keep the name "Character", by which the
// reveal finds it. At 160 inside a 190 frame it leaves a border of 15 on each side.
pf::GameObject* BuildResultCell(pf::GameObject* parent) {
  pf::GameObject* cell = pf::CreateUIObject("Result", parent);
  cell->GetComponent<pf::RectTransform>()->SetSizeDelta({190, 190});
  auto* frame = PopupLook::AddSlicedArt(cell, PopupLook::kPanelArt, Color{1, 0.97f, 0.85f, 1});
  frame->raycastTarget = false;
  AddImage(cell, "Character", nullptr, {0, 0}, {160, 160});
  return cell;
}

// Gives an object a code-driven animator with a resting state and a short shake. The updates
// capture the object's own transform, so the animator must not outlive the object it sits on.
pf::Animator* AddShake(pf::GameObject* object) {
  auto* animator = object->AddComponent<pf::Animator>();
  pf::Transform* t = &object->transform();
  // Resting writes a zero rotation on every update, which straightens a bush after a shake. It
  // would also overwrite a rotation set on the object from elsewhere.
  animator->AddState("Idle", 1, true).onUpdate = [t](float) { t->SetLocalRotation(0); };
  animator->AddState("ShakeBush", 0.25f).onUpdate = [t](float n) {
    // n runs from 0 to 1 over the quarter second. The sine makes two full swings while the last
    // factor fades them out: 5.25 degrees at n = 0.125, -3.75 at n = 0.375 and 0 at n = 1, so the
    // return to rest has no jump.
    t->SetLocalRotation(6 * std::sin(n * 6.2831853f * 2) * (1 - n));
  };
  // The shake leaves by itself once it has played through, so each further shake has to be started
  // anew.
  animator->AddTransition("ShakeBush", "Idle").AtExitTime(1);
  animator->SetDefaultState("Idle");
  return animator;
}

// Makes an emitter that stays silent until it is played, then releases 40 particles at once and
// stops. The rate over time is zero, so the burst entry is the only source of particles. At speed
// 300 and a lifetime of 0.9 seconds, a particle travels 270 units.
pf::ParticleEmitter* AddBurst(pf::GameObject* parent, const std::string& name, Vec2 at, pf::SpritePtr sprite,
                              Color color, float speed) {
  pf::GameObject* o = Place(parent, name, at, {10, 10});
  auto* p = o->AddComponent<pf::ParticleEmitter>();
  p->playOnAwake = false;
  p->loop = false;
  p->duration = 0.6f;
  p->rateOverTime = 0;
  p->bursts.push_back({0, 40});
  p->startLifetime = {0.9f};
  p->startSpeed = {speed};
  p->startSize = {40};
  p->startColor = color;
  p->sprite = std::move(sprite);
  return p;
}

// Builds the whole reveal in its starting state. Creation order is drawing order here: bush and
// berry at the back, then foliage, result panels and buttons, and the flash on top. Moving a block
// therefore changes what covers what.
pf::GameObject* BuildAnimationView(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("GachaAnimationView", parent);
  root->GetComponent<pf::RectTransform>()->Stretch();
  auto* bg = root->AddComponent<pf::UIImage>();
  bg->color = Color{0.09f, 0.24f, 0.16f, 1};  // the forest at dusk; it also catches every tap
  auto* view = root->AddComponent<GachaAnimationView>();
  view->coinBerry = Paint(Picture::CoinBerry);
  view->diamondBerry = Paint(Picture::DiamondBerry);
  view->colorHeartMat = Paint(Picture::Heart);
  view->colorStarMat = Paint(Picture::Star);

  pf::UIImage* bush = AddImage(root, "Bush", Paint(Picture::Bush), {0, -80}, {720, 600});
  view->bushAnimator = AddShake(bush->gameObject());
  // The glowing bush is a twin with the same place, size and shake as the plain one, and starts
  // hidden. Keep both in step, or the bush would jump when one replaces the other.
  pf::UIImage* glowBush = AddImage(root, "GlowBush", Paint(Picture::GlowBush), {0, -80}, {720, 600});
  view->glowBushAnimator = AddShake(glowBush->gameObject());
  glowBush->gameObject()->SetActive(false);
  for (Vec2 at : {Vec2{-330, -330}, Vec2{330, -320}}) view->bushObjs.push_back(AddImage(root, "Grass", Paint(Picture::Bush), at, {360, 280}));
  // The same two positions as the plain grass and in the same order, so entry i of glowBushObjs
  // lies exactly over entry i of bushObjs.
  for (Vec2 at : {Vec2{-330, -330}, Vec2{330, -320}}) {
    pf::UIImage* g = AddImage(root, "GlowGrass", Paint(Picture::GlowBush), at, {360, 280});
    g->gameObject()->SetActive(false);
    view->glowBushObjs.push_back(g);
  }
  // The berry has no sprite yet; coinBerry and diamondBerry above are the two it can be given. Its
  // particles are placed at the same point so that they come out of the berry.
  view->berryImage = AddImage(root, "Berry", nullptr, {0, 60}, {200, 200});
  view->berryParticleSystems.push_back(AddBurst(root, "BerryParticles", {0, 60}, Paint(Picture::Star), Color{1, 0.9f, 0.4f, 1}, 300));
  // The negative speed reverses the direction of the particles, so this burst draws in where the
  // two release bursts below fly out.
  view->bushAbsorbParticleSystems.push_back(AddBurst(root, "Absorb", {0, -80}, Paint(Picture::Shine), Color{0.8f, 1, 0.6f, 1}, -200));
  view->bushReleaseParticleSystems.push_back(AddBurst(root, "Release", {0, -80}, Paint(Picture::Star), Color::White(), 600));
  view->releaseParticleSystem = AddBurst(root, "ReleaseShapes", {0, -80}, Paint(Picture::Star), Color::White(), 800);
  // Foliage layers in front, nearest last: each grows and leaves to its side as the camera passes.
  const struct { Vec2 at; float size, distance, side, rotation; } layers[] = {
      {{-300, 250}, 700, 14, -1, 20}, {{320, 180}, 720, 12, 1, -25}, {{-260, -200}, 820, 9, -1, -30}, {{300, -260}, 860, 8, 1, 30}};
  // Each layer leaves to the side it already stands on: the one at x = -300 has side -1, the one
  // at x = 320 has side 1. A sign that disagrees would drag the leaf across the middle of the
  // screen.
  for (const auto& layer : layers) {
    pf::UIImage* leaf = AddImage(root, "Foliage", Paint(Picture::Leaf), layer.at, {layer.size, layer.size});
    leaf->transform().SetLocalRotation(layer.rotation);
    GachaAnimationView::ZoomInObject zoom;
    zoom.targetRT = leaf->rectTransform();
    zoom.distance = layer.distance;
    zoom.targetXDisplace = layer.side;
    // The vector takes a copy, so the fields must be set before this line. The start position and
    // clipped distance keep their defaults until the layer's Init runs.
    view->zoomInObjects.push_back(zoom);
  }

  // The result.
  pf::GameObject* panel = Place(root, "CharacterPanel", {0, 0}, {900, 1100});
  view->characterPanelRT = panel->GetComponent<pf::RectTransform>();
  view->characterGlowObj = AddImage(panel, "Glow", Paint(Picture::Shine), {0, 120}, {900, 900});
  // Glow, name and rarity are switched off on their own as well as through the panel. Activating
  // the panel therefore shows just the holders, and each of the three has to be switched on
  // separately.
  view->characterGlowObj->gameObject()->SetActive(false);
  view->characterHolderT = Place(panel, "CharacterHolder", {0, 120}, {560, 560});
  // The arm has its own holder at the same place and size as the character's; being created later,
  // it draws in front of the body.
  view->characterArmHolderT = Place(panel, "ArmHolder", {0, 120}, {560, 560});
  view->characterNameText = Label(panel, "Name", "", {0, -240}, {800, 110}, 80, Color::White());
  view->characterNameText->gameObject()->SetActive(false);
  view->characterRarityText = Label(panel, "Rarity", "", {0, -350}, {300, 110}, 90, Color{1, 0.85f, 0.3f, 1});
  view->characterRarityText->gameObject()->SetActive(false);
  panel->SetActive(false);

  pf::GameObject* repeat = Place(root, "RepeatPanel", {0, -560}, {860, 250});
  PopupLook::AddSlicedArt(repeat, PopupLook::kPanelArt)->raycastTarget = false;
  // The group lets the panel fade as a whole through one alpha, instead of through its frame, icon
  // and texts one by one.
  view->repeatCharacterPanelCanvasGroup = repeat->AddComponent<pf::CanvasGroup>();
  view->descriptionText = PopupLook::AddText(repeat, "Description", "", {80, 40}, {640, 110}, 36, Palette::Body,
                                             pf::TextAnchor::MiddleCenter);
  view->itemImage = AddImage(repeat, "Item", nullptr, {-320, 0}, {150, 150});
  view->amountText = Label(repeat, "Amount", "", {80, -60}, {300, 80}, 50);
  repeat->SetActive(false);

  // The share panel over the result, filled when a character shows.
  pf::GameObject* share = Place(root, "SocialSharePanel", {0, 660}, {900, 250});
  share->SetActive(false);
  view->socialSharePanel = share;

  // The grid of a ten-draw.
  pf::GameObject* grid = Place(root, "TenResults", {0, 120}, {1000, 1000});
  // The cell size equals that of BuildResultCell. Four cells with their gaps take 4 * 190 + 3 * 14
  // = 802 of the 1000 width, while five would need 1006; three rows take 598 of the height.
  auto* gridLayout = grid->AddComponent<pf::GridLayoutGroup>();
  gridLayout->cellSize = {190, 190};
  gridLayout->spacing = {14, 14};
  gridLayout->childAlignment = pf::TextAnchor::UpperCenter;
  view->tenGachaCharactersHolderT = grid;
  // The prefab is the builder function itself, so each call makes a fresh cell under the parent it
  // is given.
  view->tenGachaCharacterPrefab = BuildResultCell;

  // The buttons; the first one is the end button.
  pf::GameObject* buttons = Place(root, "Buttons", {0, -800}, {900, 160});
  pf::Button* next = PopupLook::AddButton(buttons, "EndButton", Tr("OK"), {0, 0}, {420, 140}, PopupLook::kAcceptArt);
  OnClick(next, view, [](GachaAnimationView& v) { v.NextResultButtonOnClick(); });
  buttons->SetActive(false);
  view->characterButtonPanelObj = buttons;
  pf::Button* skip = PopupLook::AddButton(root, "SkipButton", Tr("Skip"), {380, 820}, {240, 110}, PopupLook::kNeutralArt);
  OnClick(skip, view, [](GachaAnimationView& v) { v.SkipToResult(); });
  skip->gameObject()->SetActive(false);
  view->skipButtonObj = skip->gameObject();

  // Centred on the bush at y = -80, like the absorb and release bursts, so that the light seems to
  // come from inside it.
  view->shineT = AddImage(root, "Shine", Paint(Picture::Shine), {0, -80}, {300, 300});
  view->shineT->gameObject()->SetActive(false);
  pf::GameObject* white = pf::CreateUIObject("WhiteMask", root);
  white->GetComponent<pf::RectTransform>()->Stretch();
  view->whiteMaskImage = white->AddComponent<pf::UIImage>();
  // The mask is stretched over the whole screen and created last, so it covers everything. Without
  // this line it would also take the taps meant for the buttons beneath it.
  view->whiteMaskImage->raycastTarget = false;
  white->SetActive(false);
  return root;
}

// One line of the rates list. The three columns are placed by hand and must not overlap: the
// button spans x from -408 to -332, the title from -320 to 140 and the content from 150 to 410,
// inside a row reaching from -420 to 420.
pf::GameObject* BuildEntryRow(pf::GameObject* parent) {
  pf::GameObject* row = pf::CreateUIObject("Entry", parent);
  row->GetComponent<pf::RectTransform>()->SetSizeDelta({840, 90});
  auto* element = row->AddComponent<pf::LayoutElement>();
  // The vertical group of the rates popup stacks the rows by this height.
  element->preferredHeight = 90;
  auto* renderer = row->AddComponent<EntryInfoRenderer>();
  pf::Button* info = PopupLook::AddButton(row, "InfoButton", "i", {-370, 0}, {76, 76}, PopupLook::kNeutralArt);
  OnClick(info, renderer, [](EntryInfoRenderer& r) { r.InfoButtonOnClicked(); });
  renderer->entryTitleText = PopupLook::AddText(row, "Title", "", {-90, 0}, {460, 80}, 40, Palette::Title,
                                                pf::TextAnchor::MiddleLeft, true);
  renderer->entryContentText = PopupLook::AddText(row, "Content", "", {280, 0}, {260, 80}, 40, Palette::Body,
                                                  pf::TextAnchor::MiddleRight);
  return row;
}

pf::GameObject* BuildInfoPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "GachaInfoPopup", {940, 1300});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<GachaInfoPopup>();
  popup->gachaPoolTitleText = Label(root, "Title", "", {0, 560}, {800, 110}, 60);
  pf::GameObject* holder = Place(root, "Entries", {0, -40}, {860, 1000});
  // Ten rows of 90 with gaps of 6 take 954 of the holder's 1000. The holder does not scroll, so a
  // longer list needs smaller rows or a taller holder.
  auto* layout = holder->AddComponent<pf::VerticalLayoutGroup>();
  layout->spacing = 6;
  layout->childAlignment = pf::TextAnchor::UpperCenter;
  popup->entryInfoHolderT = holder;
  popup->entryInfoPrefab = BuildEntryRow;
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](GachaInfoPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// The popup twin uses the same panel and reveal builders as the full screen view, so a change to
// either shows in both places. Here the panels are paged sideways instead of scrolled.
pf::GameObject* BuildPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "GachaPopup", {1020, 900});
  auto* popup = root->AddComponent<GachaPopup>();
  popup->gachaPanelPrefab = BuildPanel;
  popup->gachaAnimationViewPrefab = BuildAnimationView;
  pf::GameObject* holder = Place(root, "Panels", {0, 0}, {980, 700});
  popup->gachaPanelHolderT = holder;
  auto* slide = root->AddComponent<Orvik::UI::SlideWindowPanel>();
  slide->panelWidth = 1080;
  // The popup and the slide must refer to the same holder: the popup puts its panels there, and
  // the slide works on what it contains.
  slide->panelsHolderT = &holder->transform();
  popup->slideWindowPanel = slide;
  pf::Button* prev = PopupLook::AddButton(root, "PrevButton", "<", {-420, -420}, {110, 110}, PopupLook::kNeutralArt);
  pf::Button* next = PopupLook::AddButton(root, "NextButton", ">", {420, -420}, {110, 110}, PopupLook::kNeutralArt);
  // The arrows talk to the slide directly; the popup takes no part in paging.
  OnClick(prev, slide, [](Orvik::UI::SlideWindowPanel& s) { s.MovePrev(); });
  OnClick(next, slide, [](Orvik::UI::SlideWindowPanel& s) { s.MoveNext(); });
  slide->prevButtonObj = prev->gameObject();
  slide->nextButtonObj = next->gameObject();
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](GachaPopup& p) { p.CloseButtonOnClick(); });
  return root;
}

}  // namespace

// Builds the full screen view under the given parent and returns its component rather than the
// root object. The list starts empty, with the panel builder and the holder handed to the view for
// filling it.
GachaView* BuildGachaView(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("GachaView", parent);
  root->GetComponent<pf::RectTransform>()->Stretch();
  auto* view = root->AddComponent<GachaView>();
  view->gachaPanelPrefab = BuildPanel;
  view->gachaAnimationViewPrefab = BuildAnimationView;
  Label(root, "Title", Tr("GachaTitle"), {0, 690}, {900, 120}, 72, Color::White());
  pf::GameObject* viewport = Place(root, "Viewport", {0, -170}, {1000, 1460});
  auto* scroll = viewport->AddComponent<pf::ScrollRect>();
  pf::GameObject* content = pf::CreateUIObject("Content", viewport);
  auto* contentRT = content->GetComponent<pf::RectTransform>();
  // Anchors and pivot sit at the top centre, so the content keeps its top edge in place and grows
  // downwards. With a centred pivot, added panels would push the first one up out of the viewport.
  contentRT->SetAnchors({0.5f, 1}, {0.5f, 1});
  contentRT->SetPivot({0.5f, 1});
  contentRT->SetSizeDelta({1000, 1460});
  auto* layout = content->AddComponent<pf::VerticalLayoutGroup>();
  layout->spacing = 30;
  layout->childAlignment = pf::TextAnchor::UpperCenter;
  // The fitter replaces the starting height with what the panels need: three of them take 3 * 700
  // + 2 * 30 = 2160, which is more than the viewport's 1460 and so can be scrolled.
  content->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  scroll->content = contentRT;
  scroll->horizontal = false;
  view->gachaPanelsScrollRect = scroll;
  view->gachaPanelHolderT = content;
  return view;
}

// Has to run before anything asks for these templates by path. The strings are the lookup keys, so
// renaming one means changing its callers too. BuildGachaView is not among them, because it is
// called directly.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate("Gacha/GachaPanel", BuildPanel);
  pf::Resources::RegisterTemplate("Gacha/GachaAnimationView", BuildAnimationView);
  pf::Resources::RegisterTemplate("Popups/GachaPopup", BuildPopup);
  pf::Resources::RegisterTemplate("Popups/GachaInfoPopup", BuildInfoPopup);
}

}  // namespace GachaLook
