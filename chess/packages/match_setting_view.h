#pragma once
// The view that picks the time control of a match from a drop-down; the choice is saved by name.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "ui/screens/view_manager.h"

namespace pf {
class Dropdown;
}

namespace Orvik::View {

// The time controls, in the drop-down's order; saved by name.
enum class TimeSettings { Infinity, SixtyMinutes, ThirtyMinutes, TenMinutes, FifteenTen, TenTen, FiveTen };
inline constexpr int kTimeSettingsCount = 7;
// The name of a value; empty for an index outside the time controls.
std::string_view TimeSettingsName(int index);
// The value of a name; none for a name that is no time control.
std::optional<TimeSettings> TimeSettingsFromName(std::string_view name);

class MatchSettingView : public SelfDestroyView {
 public:
  pf::Ref<pf::Dropdown> dropDown;

  // Selects the saved time control and listens to the drop-down.
  void Start() override;
  // Saves the name of the time control at that index.
  void TimeSettingOnChanged(int index);
  void StartMatchButtonOnClick() {}
};

}  // namespace Orvik::View
