#pragma once
// Stands in for the reward list popup ("Popups/ObtainMailPopup"): keeps what it was asked to show.
#include <string>
#include <vector>

#include "economy/ui/reward_views.h"
#include "platform/ui/ui_system.h"

class ListPopup : public IRewardListPopup {
 public:
  static inline std::vector<IapPack::IapReward> shown;  // the last list
  static inline int times = 0;                          // lists shown
  void Init(const std::string&, const std::vector<IapPack::IapReward>& rewards) override {
    shown = rewards;
    ++times;
  }

  static pf::GameObject* Build(pf::GameObject* parent) {
    pf::GameObject* o = pf::CreateUIObject("ObtainMailPopup", parent);
    o->AddComponent<ListPopup>();
    return o;
  }
};
