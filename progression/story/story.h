#pragma once
// The records of a story: who tells it (Narrator), its steps (Message) and the story itself.
// Stories are scene data: each scene that plays stories hands its list to its StoryManager.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace PellmoraKit {

enum class NarratorName { Fox = 0, Bear = 1 };
// "Fox", "Bear": the narrator's name token.
std::string NarratorNameToken(NarratorName name);

struct Message {
  // What moves the story past the message: a tap anywhere, a press on the copy of
  // triggerButtonObj, or only a call of StoryManager::NextMessage.
  enum class TriggerType { ClickAnywhere = 0, ButtonClick = 1, Other = 2 };
  enum class NarratorPosition { Left = 0, Right = 1 };
  // Makes a picture under the holder it is given.
  using IllustrationTemplate = std::function<pf::GameObject*(pf::GameObject* holder)>;

  TriggerType triggerType = TriggerType::ClickAnywhere;
  pf::Ref<pf::GameObject> triggerButtonObj;
  bool noDialog = false;  // the dialogue box stays hidden
  NarratorPosition position = NarratorPosition::Left;
  NarratorName narratorName = NarratorName::Fox;
  std::string messageName;  // the text's localization token
  IllustrationTemplate illustrationTemplate;  // may be empty
  // Run when the message starts.
  std::vector<std::function<void()>> eventsBeforeStart;
};

struct Narrator {
  pf::SpritePtr sprite;  // the portrait
  NarratorName narratorName = NarratorName::Fox;
};

struct Story {
  std::string storyName;
  std::vector<Message> messages;
};

}  // namespace PellmoraKit
