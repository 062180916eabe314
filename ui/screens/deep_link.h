#pragma once
// Taps on a rich-text label's links: a link "character/<name>" of a known character opens that
// character's info popup; a tap anywhere else on the label runs the fallback action.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/event_system.h"

class UGUIDeepLink : public pf::Component, public pf::IPointerClickHandler {
 public:
  static constexpr const char* kCharacterTag = "character";
  static constexpr const char* kClickEvent = "character_info_deeplink_onclick";

  std::function<void()> fallbackAction;

  void SetFallbackAction(std::function<void()> action) { fallbackAction = std::move(action); }
  // The link under the tap, through the label on this object; the fallback when it is not handled.
  void OnPointerClick(pf::PointerEventData& e) override;
  // "character/<name>": true when handled.
  bool ProcessDeepLink(const std::string& linkId);
  // The tokens after "character": the first names the character.
  bool ProcessCharacterTag(const std::vector<std::string>& tokens);
};
