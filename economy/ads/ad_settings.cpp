#include "economy/ads/ad_settings.h"

#include <cstdlib>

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

const AdSettings& AdSettings::Current() {
  static const AdSettings settings = FromEnvironment();
  return settings;
}
