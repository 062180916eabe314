#pragma once
// A screen that shows the recycling scroll list at work: a thousand rows in a framed view, of
// which only the entry objects that cover twice the view exist, scrolled to row 500 with the list's own animation. The
// game program shows it as the scene "ScrollListDemo".
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "ui/widgets/dynamic_scroll.h"

// One row: its number on a coloured band; the centred row is drawn lighter.
class DemoRow : public dynamicscroll::DynamicScrollObject<int> {
 public:
  pf::Ref<pf::Text> label;
  void UpdateScrollObject(const int& item, int index) override;
  void OnObjectIsCentralized() override;
  void OnObjectIsNotCentralized() override;

 private:
  void Paint();
};

class ScrollListDemoScreen : public pf::Component {
 public:
  static constexpr const char* kSceneName = "ScrollListDemo";
  static constexpr int kRows = 1000;
  static constexpr int kTarget = 500;
  static constexpr float kMoveSeconds = 1.5f;

  pf::Ref<dynamicscroll::DynamicScrollRect> view;
  pf::Ref<pf::Text> title;
  dynamicscroll::DynamicScroll<int, DemoRow> list;

  void Start() override;
  static void Build(pf::Scene& scene);
};
