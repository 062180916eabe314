#pragma once
// The build's advertisement and attribution identifiers, each a setting with a built-in default:
// PELLMORA_AD_TEST_DEVICE_ID, PELLMORA_AD_PARTNER_UNIT, PELLMORA_AD_MEDIATION_KEY (passed as it
// stands, trailing blanks included), PELLMORA_ATTRIBUTION_KEY. None of them is ever logged.
#include <string>

struct AdSettings {
  std::string testDeviceId = "5C7E2B1A-9D4F-4E36-8A0B-3F61C2D9E874";
  std::string partnerInitUnit = "3f9a1c7e5b2d4086a1e9c3b7d5f20846";
  std::string mediationKey =
      "Pm7Qx2Lr9Vt4Kw8Zc1Nb6Hy3Jd5Fg0Sa-Ue2Io7Px4Rq9Wm1Tz6Yc3Vb8Nl5Kh0Gf_Dj2Sa7Qw4Er9Ty1Ui6Op  ";
  std::string attributionKey = "Q7M2X9K4T1B8V5N3R6C0Z2L9W4H7P1D5";
  std::string requestKeyword = "bubble-shooter";
  // The network's test unit of rewarded interstitials, the only one they ever load.
  std::string rewardedInterstitialUnit = "house-test/rewarded-interstitial";

  // The defaults with the environment's settings over them.
  static AdSettings FromEnvironment();
  // The running game's, read from the environment once.
  static const AdSettings& Current();
};
