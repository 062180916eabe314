#pragma once
// Labels that localize themselves.
#include <string>
#include <vector>

#include "foundation/localization.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
class SpriteRenderer;
}  // namespace pf

// Follows the country table: shows the text of its id for the current country and puts the
// picture of that country on its image and sprite renderer. Needs a Localization in the loaded
// scenes when it starts.
class LocalizationAuto : public pf::Component, public ILocalizationObserver {
 public:
  struct ImageSet {
    std::string countryId;
    pf::SpritePtr sprite;
  };

  std::string id;  // empty: the text is left alone
  pf::Ref<pf::Text> text;
  pf::Ref<pf::UIImage> image;
  pf::Ref<pf::SpriteRenderer> spriteRenderer;
  std::vector<ImageSet> images;  // the last set of the current country wins

  void Start() override;
  void OnDestroy() override;
  void ChangeLanguage() override;
};

// Follows the current language: shows the translation of its token (the token itself when it has
// none) on a text, by default the one on its own object.
class TranslatedText : public pf::Component {
 public:
  std::string token;
  pf::Ref<pf::Text> text;

  void Awake() override;
  void OnEnable() override;
  void Start() override { Refresh(); }
  void OnDisable() override;
  // Shows the translation now (after the token was changed).
  void Refresh();

 private:
  pf::EventHandlerId subscription_ = 0;
};
