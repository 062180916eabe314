/*
 * Fills a popup's title and body, either with finished texts or with tokens that are translated
 * and passed to the same setter; a missing label is skipped.
 */
#include "ui/popups/info_popup.h"

#include "foundation/localization.h"
#include "platform/ui/text.h"

void InfoPopup::SetInfo(const std::string& title, const std::string& body) {
  if (pf::Text* label = titleText.Get()) label->text = title;
  if (pf::Text* label = bodyText.Get()) label->text = body;
}

void InfoPopup::SetInfoTokens(const std::string& titleToken, const std::string& bodyToken) {
  SetInfo(Translations::Translate(titleToken, titleToken), Translations::Translate(bodyToken, bodyToken));
}
