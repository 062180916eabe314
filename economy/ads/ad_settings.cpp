#include "economy/ads/ad_settings.h"

#include <cstdlib>

#include "foundation/game_context.h"

namespace {

void Read(const char* name, std::string& value) {
  if (const char* v = std::getenv(name); v && *v) value = v;
}

}  // namespace

AdSettings AdSettings::FromEnvironment() {
  AdSettings s;
  Read("PELLMORA_AD_TEST_DEVICE_ID", s.testDeviceId);
  Read("PELLMORA_AD_PARTNER_UNIT", s.partnerInitUnit);
  Read("PELLMORA_AD_MEDIATION_KEY", s.mediationKey);
  Read("PELLMORA_ATTRIBUTION_KEY", s.attributionKey);
  return s;
}

namespace {

// The settings of a running game, read from the environment when it first asks.
struct GameAdSettings {
  const AdSettings settings = AdSettings::FromEnvironment();
};

}  // namespace

const AdSettings& AdSettings::Current() { return GameContext::Current().Own<GameAdSettings>().settings; }
