/*
 * Builds the object tree that StoryManager plays stories on and hands it the parts. The manager
 * sits on the root and everything visible sits on a canvas below it, so hiding the canvas leaves
 * the manager active. The tree starts hidden: StoryManager turns on both the canvas and the mask
 * when a story begins, and the dialogue box with its messages.
 */
#include "progression/story/story_layer.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/story/message_dialog_view.h"
#include "progression/story/story_manager.h"
#include "progression/story/tutorial_indicator.h"
#include "ui/art/narrator_art.h"
#include "ui/popups/popup_look.h"

namespace PellmoraKit {
namespace StoryLayer {
namespace {

// In units of the canvas's 1080 x 1920 reference: a box 960 wide centred on x = 0 leaves 60 at
// each side.
constexpr pf::Vec2 kDialogCenter{0, 330};
constexpr pf::Vec2 kDialogSize{960, 380};
constexpr float kPortraitSide = 300;
constexpr float kHandSide = 170;

pf::GameObject* Stretched(pf::GameObject* parent, const std::string& name) {
  pf::GameObject* o = pf::CreateUIObject(name, parent);
  o->GetComponent<pf::RectTransform>()->Stretch();
  return o;
}

pf::UIImage* Portrait(pf::GameObject* box, const std::string& name, float side) {
  // side is -1 or 1. The centre lies 960 / 2 - 300 / 2 - 20 = 310 from the middle, so the portrait
  // ends 20 inside the box's edge; at a height of 190 + 60 = 250 it rises above the top edge at
  // 190.
  const pf::Vec2 at{side * (kDialogSize.x / 2 - kPortraitSide / 2 - 20), kDialogSize.y / 2 + 60};
  pf::GameObject* o = PopupLook::Place(box, name, at, {kPortraitSide, kPortraitSide});
  auto* image = o->AddComponent<pf::UIImage>();
  image->preserveAspect = true;
  image->raycastTarget = false;
  o->SetActive(false);
  return image;
}

MessageDialogView* BuildDialog(pf::GameObject* layer) {
  pf::GameObject* box = PopupLook::Place(layer, "MessageDialog", kDialogCenter, kDialogSize);
  auto* view = box->AddComponent<MessageDialogView>();
  pf::GameObject* panel = Stretched(box, "Panel");
  PopupLook::AddSlicedArt(panel, PopupLook::kPanelArt)->raycastTarget = false;
  view->leftImg = Portrait(box, "LeftImage", -1);
  view->rightImg = Portrait(box, "RightImage", 1);
  view->narratorNameText = PopupLook::AddText(box, "NarratorName", "", {0, kDialogSize.y / 2 - 60}, {420, 70}, 46,
                                              PopupLook::Palette::Title, pf::TextAnchor::MiddleCenter, true);
  pf::Text* line = PopupLook::AddText(box, "DialogText", "", {0, -40}, {kDialogSize.x - 100, 230}, 44,
                                      PopupLook::Palette::Body, pf::TextAnchor::MiddleCenter);
  line->resizeTextForBestFit = true;
  line->resizeTextMaxSize = 44;
  line->resizeTextMinSize = 24;
  view->dialogText = line;
  box->SetActive(false);
  return view;
}

TutorialIndicator* BuildHand(pf::GameObject* layer) {
  pf::GameObject* o = PopupLook::Place(layer, "TutorialIndicator", {0, 0}, {0, 0});
  auto* hand = o->AddComponent<TutorialIndicator>();
  pf::GameObject* picture = PopupLook::Place(o, "Hand", {0, 0}, {kHandSide, kHandSide});
  // With the pivot at the fingertip and the local position at zero, the parent's zero-size point
  // is the spot the finger touches, so moving the parent aims the hand.
  picture->GetComponent<pf::RectTransform>()->SetPivot(art::HandFingertip());
  picture->transform().SetLocalPosition({0, 0, 0});
  auto* image = picture->AddComponent<pf::UIImage>();
  image->SetSprite(art::HandSprite());
  // The hand lies over the control it points at, so it must let presses through.
  image->raycastTarget = false;
  hand->indicatorT = picture;
  o->SetActive(false);
  return hand;
}

}  // namespace

StoryManager* Build() {
  pf::GameObject* root = pf::GameObject::Create("StoryManager");
  auto* stories = root->AddComponent<StoryManager>();
  pf::GameObject* layer = pf::CreateUIObject("StoryCanvas", root);
  auto* canvas = layer->AddComponent<pf::Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = kSortingOrder;
  // The children are made from back to front: mask, pictures, control copies, dialogue, hand.
  // Copies made before the mask would lie under it, out of the player's reach.
  pf::GameObject* mask = Stretched(layer, "Mask");
  mask->AddComponent<pf::UIImage>()->color = {0, 0, 0, kMaskAlpha};
  stories->illustrationHolder = Stretched(layer, "Illustrations");
  stories->tempButtonsHolder = Stretched(layer, "TempButtons");
  stories->messageDialogView = BuildDialog(layer);
  stories->tutorialIndicator = BuildHand(layer);
  stories->maskObj = mask;
  stories->storyCanvasObj = layer;
  stories->narrators = {{art::NarratorSprite("Fox"), NarratorName::Fox}, {art::NarratorSprite("Bear"), NarratorName::Bear}};
  mask->SetActive(false);
  layer->SetActive(false);
  return stories;
}

}  // namespace StoryLayer
}  // namespace PellmoraKit
