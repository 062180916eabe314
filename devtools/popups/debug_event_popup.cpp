/*
 * Lays out the popup in code and carries out its two actions. RegisterTemplate hands Build to the
 * resource registry under kKey; when Build runs, it adds the popup component to a new root and
 * wires each button to one of that component's methods. Both actions fetch the EventDataManager
 * singleton at the moment of the press, so nothing about the event is kept between presses.
 */
#include "devtools/popups/debug_event_popup.h"

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "progression/events/event_data_manager.h"
#include "ui/popups/popup_look.h"

namespace PellmoraKit {

namespace {

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "DebugEventPopup", {900, 700});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<DebugEventPopup>();
  PopupLook::AddText(root, "Title", "Event debug", {0, 250}, {700, 100}, 58, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  pf::Button* reset = PopupLook::AddButton(root, "ResetChainsButton", "Reset all level chains", {0, 70}, {680, 120},
                                           PopupLook::kAcceptArt);
  PopupLook::OnClick(reset, popup, [](DebugEventPopup& p) { p.ResetAllLevelChainsProgress(); });
  pf::Button* tokens = PopupLook::AddButton(root, "AddTokensButton", "Add 100 tokens", {0, -120}, {680, 120},
                                            PopupLook::kAcceptArt);
  PopupLook::OnClick(tokens, popup, [](DebugEventPopup& p) { p.AddOneHundredTokens(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](DebugEventPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void DebugEventPopup::ResetAllLevelChainsProgress() {
  EventDataManager* events = EventDataManager::Instance();
  // GetCurrentEventData is called only when the manager exists, so one null test covers both a
  // missing manager and a missing event; either one ends in the log line with no chain touched.
  const EventData* current = events ? events->GetCurrentEventData() : nullptr;
  if (!current) {
    pf::Log::Error("no event to reset the level chains of");
    return;
  }
  const EventLevelSystem& system = current->eventLevelSystem;
  for (int i = 0; i < static_cast<int>(system.levelChains.size()); ++i) system.ResetLevelChainProgress(i);
}

void DebugEventPopup::AddOneHundredTokens() {
  // A missing manager makes the press do nothing, without a log line.
  if (EventDataManager* events = EventDataManager::Instance()) events->IncreaseEventToken(kTokenGift);
}

void DebugEventPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }

}  // namespace PellmoraKit
