/*
 * Fills the dialogue box from one message. SetMessage picks the portrait's side, sets the two
 * texts and the box's visibility, and last runs the message's steps; widgets that are not there
 * are skipped.
 */
#include "progression/story/message_dialog_view.h"

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace PellmoraKit {

void MessageDialogView::SetMessage(const Message& message, const pf::SpritePtr& portrait) {
  if (!message.noDialog) {
    if (portrait) SetImage(message.position == Message::NarratorPosition::Left, portrait);
    else HideImages();
    SetTranslationName(NarratorNameToken(message.narratorName), message.messageName);
  }
  gameObject()->SetActive(!message.noDialog);
  // The steps come last because one may move the story on, which calls SetMessage again from
  // inside this loop, or end it, which hides the box. Work done after them would overwrite that
  // newer state.
  for (const auto& step : message.eventsBeforeStart)
    if (step) step();
}

void MessageDialogView::SetImage(bool left, const pf::SpritePtr& portrait) {
  // Both sides are cleared first, so a fox on the left does not stay when the bear speaks on the
  // right.
  HideImages();
  pf::UIImage* image = (left ? leftImg : rightImg).Get();
  if (!image) return;
  image->SetSprite(portrait);
  image->preserveAspect = true;
  image->gameObject()->SetActive(true);
}

void MessageDialogView::SetTranslationName(const std::string& narratorName, const std::string& textToken) {
  pf::Log::Info("narrator name : " + narratorName);
  if (pf::Text* name = narratorNameText.Get()) name->text = Translations::Translate(narratorName, narratorName);
  if (pf::Text* text = dialogText.Get()) text->text = Translations::Translate(textToken, textToken);
}

void MessageDialogView::HideImages() {
  for (pf::UIImage* image : {leftImg.Get(), rightImg.Get()})
    if (image) image->gameObject()->SetActive(false);
}

void MessageDialogView::SetHeight(float height) {
  if (auto* rect = GetComponent<pf::RectTransform>()) rect->SetSizeWithCurrentAnchors(pf::RectAxis::Vertical, height);
}

void MessageDialogView::Back() { gameObject()->SetActive(false); }

}  // namespace PellmoraKit
