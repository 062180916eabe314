/*
 * Measures the age of saved entries in whole minutes and lets components act on it. A start date
 * is saved as text, read back by a strict parser and subtracted from the current local time. The
 * button compares that age with a configured limit at intervals, while the limited component
 * subtracts it from its own expiration and the renderer writes the result into a text. Dates are
 * found by entry name, so components given the same name share one start.
 */
#include "economy/time_limited.h"

#include <cstdio>

#include "economy/economy_links.h"
#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"

namespace {

// Falls back from the time manager to the engine's clock and then to a plain system clock, so
// callers get a date even when neither of the first two exists.
pf::DateTime NowLocal() {
  if (TimeManager* clock = TimeManager::Instance()) return clock->GetCurrentTimeInstant();
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock().NowLocal();
  return pf::SystemClock().NowLocal();
}

std::optional<pf::DateTime> ParseDate(const std::string& text) {
  pf::DateTime d;
  char tail = 0;
  // The extra %c catches trailing text: an exact date fills six fields, but "2024-01-05 10:00:00x"
  // fills seven and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second,
                  &tail) != 6)
    return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > pf::DateTime::DaysInMonth(d.year, d.month) || d.hour > 23 ||
      d.minute > 59 || d.second > 59 || d.hour < 0 || d.minute < 0 || d.second < 0)
    return std::nullopt;
  return d;
}

}  // namespace

namespace TimeEntries {

std::string NowText() {
  pf::DateTime d = NowLocal();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  return buffer;
}

void SetCurrentDateOnEntry(const std::string& entryName) { Values::SetPrevDateTimeString(entryName, NowText()); }

int GetMinuteDifferenceWithPreviousEntry(const std::string& entryName) {
  if (!Values::HasPrevDateString(entryName)) return 0;
  auto start = ParseDate(Values::GetPrevDateTimeString(entryName));
  if (!start) {
    pf::Log::Warning("start date of " + entryName + " is unreadable; counted as now");
    return 0;
  }
  // Both dates are local fields; read both with the same offset.
  int64_t minutes = (NowLocal().ToUnixMillis() - start->ToUnixMillis()) / 60000;
  // The division drops the unfinished minute, so 119 seconds count as 1.
  return static_cast<int>(minutes);
}

}  // namespace TimeEntries

void TimeLimitButton::OnEnable() { checkRoutine = StartCoroutine(CheckRoutine()); }

void TimeLimitButton::OnDisable() {
  if (checkRoutine) StopCoroutine(checkRoutine);
  checkRoutine = nullptr;
}

pf::Routine TimeLimitButton::CheckRoutine() {
  for (;;) {
    // The wait comes first, so enabling the button does not check at once.
    co_await pf::WaitForSeconds{kCheckSeconds};
    CheckTimeOut();
  }
}

void TimeLimitButton::CheckTimeOut() {
  auto limit = EconomyLinks::Get().timeLimitLookup(timeLimitKey);
  if (!limit) {
    pf::Log::Error("no time limit \"" + timeLimitKey + "\" in the configuration");
    return;
  }
  int passed = TimeEntries::GetMinuteDifferenceWithPreviousEntry(timedEntryName);
  pf::Log::Debug("passed MinuteNum : " + std::to_string(passed));
  // The limit itself still counts as in time: with a limit of 30, 30 minutes passed keep the
  // button and 31 hide it.
  if (*limit - passed >= 0) return;
  pf::Log::Info("Time out!!!");
  Values::SetTriggered(affectedEntryName, affectToTrue ? 1 : 0);
  gameObject()->SetActive(false);
}

void TimeLimitedComponent::Awake() {
  // A date already saved is kept, otherwise each new instance would restart the period.
  if (!Values::HasPrevDateString(timeEntryName)) TimeEntries::SetCurrentDateOnEntry(timeEntryName);
}

int TimeLimitedComponent::GetRemainMinutes() const {
  return expirationMinutes - TimeEntries::GetMinuteDifferenceWithPreviousEntry(timeEntryName);
}

std::string TimeLimitedComponent::GetRemainTimeString(bool clipDay, bool clipMinute, const std::string& separator) const {
  auto tr = [](const char* token) { return Translations::Translate(token, token); };
  int m = GetRemainMinutes();
  // For 1570 minutes: 1 day, 26 - 24 = 2 hours and 10 minutes; with clipDay the hours become 26.
  int days = m / 1440, hours = m / 60 - days * 24, minutes = m % 60;
  std::string text;
  if (clipDay)
    hours = m / 60;
  else
    text = std::to_string(days) + tr("Day") + separator;
  text += std::to_string(hours) + tr("Hour");
  if (!clipMinute) text += separator + std::to_string(minutes) + tr("Minute");
  return text;
}

void RemainTimeRenderer::OnEnable() {
  pf::Text* text = remainTimeText.Get();
  TimeLimitedComponent* component = timeLimitedComponent.Get();
  // Written once per enabling; the text does not count down while it stays on screen.
  if (text && component) text->text = component->GetRemainTimeString(false, true, timeDisplaySeparator);
}
