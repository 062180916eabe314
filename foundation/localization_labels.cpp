/*
 * Keeps labels in step with the language in two ways. Country labels register with the
 * Localization table in Start and are told through ChangeLanguage; token labels subscribe to
 * LanguageChanged while enabled and redraw through Refresh. Both also refresh at once, since a
 * switch made earlier sends them nothing.
 */
#include "foundation/localization_labels.h"

#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

void LocalizationAuto::Start() {
  Localization* table = Localization::Instance();
  if (!table) {
    pf::Log::Warning("label " + gameObject()->Name() + " found no Localization and stays as it is");
    return;
  }
  table->Register(this);
  ChangeLanguage();
}

void LocalizationAuto::OnDestroy() {
  // Looked up again here because the table may be destroyed before this label.
  if (Localization* table = Localization::Instance()) table->Unregister(this);
}

void LocalizationAuto::ChangeLanguage() {
  Localization* table = Localization::Instance();
  if (!table) return;
  const std::string country = table->getLanguage();
  if (!id.empty() && text) text->text = table->GetString(id);
  for (const ImageSet& set : images) {
    if (set.countryId != country) continue;
    if (image) image->sprite = set.sprite;
    if (spriteRenderer) spriteRenderer->SetSprite(set.sprite);
  }
}

void TranslatedText::Awake() {
  if (!text) text = GetComponent<pf::Text>();
}

void TranslatedText::OnEnable() {
  pf::Ref<TranslatedText> self(this);
  // The handler holds a Ref, so a call after the component's destruction does nothing.
  subscription_ = Translations::LanguageChanged().Add([self] {
    if (self) self->Refresh();
  });
  Refresh();
}

void TranslatedText::OnDisable() {
  Translations::LanguageChanged().Remove(subscription_);
  subscription_ = 0;
}

void TranslatedText::Refresh() {
  if (text && !token.empty()) text->text = Translations::Translate(token, token);
}
