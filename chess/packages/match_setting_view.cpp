/*
 * Ties a drop-down of time controls to the player's saved setting. The drop-down deals in indices
 * and the save in names, so both directions go through one name table: name to index once when the
 * view starts, index to name at every later change.
 */
#include "chess/packages/match_setting_view.h"

#include <array>

#include "chess/packages/chess_saves.h"
#include "platform/core/log.h"
#include "platform/ui/dropdown.h"

namespace Orvik::View {

namespace {
// Entry i names the enum value i, so the order must follow TimeSettings. A name altered here no
// longer matches choices saved under the old one.
constexpr std::array<std::string_view, kTimeSettingsCount> kNames{
    "Infinity", "SixtyMinutes", "ThirtyMinutes", "TenMinutes", "FifteenTen", "TenTen", "FiveTen"};
}

std::string_view TimeSettingsName(int index) {
  return index >= 0 && index < kTimeSettingsCount ? kNames[static_cast<size_t>(index)] : std::string_view();
}

std::optional<TimeSettings> TimeSettingsFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<TimeSettings>(i);
  return std::nullopt;
}

void MatchSettingView::Start() {
  pf::Dropdown* list = dropDown.Get();
  if (!list) return;
  const std::string saved = ChessSaves::TimeSettings().Get();
  if (!saved.empty()) {
    // The selection is set before the listener is added and without notifying, so showing a saved
    // choice does not save it again. "TenMinutes" selects index 3.
    if (auto value = TimeSettingsFromName(saved)) list->SetValueWithoutNotify(static_cast<int>(*value));
    else pf::Log::Warning("saved time setting " + saved + " is no time control; the first is shown");
  }
  list->onValueChanged.Add([self = pf::Ref<MatchSettingView>(this)](int index) {
    if (MatchSettingView* view = self.Get()) view->TimeSettingOnChanged(index);
  });
}

void MatchSettingView::TimeSettingOnChanged(int index) {
  const std::string_view name = TimeSettingsName(index);
  if (name.empty()) {
    pf::Log::Warning("time setting index " + std::to_string(index) + " is no time control");
    return;
  }
  pf::Log::Info("time setting is now changed to be : " + std::string(name));
  ChessSaves::TimeSettings().Set(std::string(name));
}

}  // namespace Orvik::View
