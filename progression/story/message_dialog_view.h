#pragma once
// The story's dialogue box: the narrator's translated name, the line of text, and the narrator's
// portrait on the message's side.
#include <string>

#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "progression/story/story.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class MessageDialogView : public pf::Component {
 public:
  pf::Ref<pf::Text> dialogText;
  pf::Ref<pf::Text> narratorNameText;
  pf::Ref<pf::UIImage> leftImg;
  pf::Ref<pf::UIImage> rightImg;

  // Unless the message has no dialogue: the portrait on its side (none without one) and the
  // texts; then the box shows or hides by noDialog, and the message's steps run in both cases.
  // A message without dialogue leaves the earlier portrait and texts as they were, only hidden.
  void SetMessage(const Message& message, const pf::SpritePtr& portrait);
  // Hides both portraits, then shows the one of the side with the picture (its aspect kept).
  void SetImage(bool left, const pf::SpritePtr& portrait);
  // The translations of the narrator's name and of the text token, each the token itself when it
  // has none.
  void SetTranslationName(const std::string& narratorName, const std::string& textToken);
  void HideImages();
  // The box's height, its width kept.
  void SetHeight(float height);
  // Hides the box.
  void Back();
};

}  // namespace PellmoraKit
