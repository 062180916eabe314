#pragma once
// "PreviewDemo": a level's preview popup on its own (the level saved as chosen, 7 when none is),
// its tile row and its board in miniature, for looking at and for screenshots.
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "ui/screens/base_screen.h"

class PreviewDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kSceneName = "PreviewDemo";
  static constexpr int kDefaultLevel = 7;

  void Start() override;
  static void Build(pf::Scene& scene);

 private:
  pf::Routine Script();
};
