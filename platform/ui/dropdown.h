#pragma once
// A dropdown: shows the chosen option's text (and image) and, when pressed, opens a list of the
// options above everything else; picking one sets the value, a press outside closes the list.
// The list is built by code from the style fields; onItemCreated can restyle each item.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/ui/selectable.h"

namespace pf {

class Text;
class UIImage;

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    SpritePtr image;
  };

  Ref<Text> captionText;
  Ref<UIImage> captionImage;
  std::vector<OptionData> options;
  Event<int> onValueChanged;

  // List look.
  float itemHeight = 60;
  float maxListHeight = 600;
  float itemFontSize = 32;
  Color listBackgroundColor{1, 1, 1, 1};
  Color itemColor{1, 1, 1, 1};
  Color selectedItemColor{0.85f, 0.9f, 1, 1};
  Color itemTextColor{0.1f, 0.1f, 0.1f, 1};
  std::function<void(GameObject* item, int index)> onItemCreated;

  void Start() override;
  void OnDisable() override;

  int value() const { return value_; }
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The open list's item objects (empty when closed).
  std::vector<GameObject*> Items() const;

  void OnPointerClick(PointerEventData& e) override;

 private:
  void Set(int v, bool notify);
  int value_ = 0;
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
  std::vector<Ref<GameObject>> items_;
};

}  // namespace pf
