#pragma once
// The bridge to a host app that embeds the game. The host owns the player's coins ("entries"),
// lives ("HP") and advertisements: the game asks it through calls on the host activity, and the
// host answers with named messages, each with one text argument, to TamberFunctionCaller. The
// game keeps small mirrors of the host's state (Signals, LifeManager, CoinManager,
// UtilityManager). No host exists on this platform: the bridge runs stand-alone and
// JavaActivityEmulator answers every call in its place. Nothing outside the bridge reads the
// mirrors; the game's own coins and lives are the economy's.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/game_context.h"
#include "foundation/singleton.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
}

// Keeps the first instance of T in the game's context; a later one destroys its own object.
template <class T>
class HostSingleInstance : public pf::Component {
 public:
  static T* Instance() {
    auto* slot = GameContext::Current().FindOwned<Claim>();
    return slot ? slot->first.Get() : nullptr;
  }
  void OnDestroy() override {
    auto* slot = GameContext::Current().FindOwned<Claim>();
    if (slot && slot->first.Get() == this) slot->first.Reset();
  }

 protected:
  // False (and the object goes) when another instance exists.
  bool ClaimInstance() {
    auto& slot = GameContext::Current().Own<Claim>();
    if (T* first = slot.first.Get(); first && first != this) {
      pf::Destroy(gameObject());
      return false;
    }
    slot.first = static_cast<T*>(this);
    return true;
  }

 private:
  struct Claim {
    pf::Ref<T> first;
  };
};

class Signals : public HostSingleInstance<Signals> {
 public:
  void Awake() override { ClaimInstance(); }
  bool isPause() const { return pause; }
  bool hasRewardedVideo() const { return rewardedVideo; }
  bool isDoubleRewardPeroid() const { return doubleReward; }
  void setPause(bool b) { pause = b; }
  void setRewardedVideo(bool b) { rewardedVideo = b; }
  void setDoubleReward(bool b) { doubleReward = b; }
  // This build never has a host: every call goes to the emulator.
  static bool isTamberStandAlone() { return true; }

 private:
  bool pause = false, rewardedVideo = false, doubleReward = false;
};

// The host activity as the bridge calls it: a method name and decimal-text arguments.
class IHostActivity {
 public:
  virtual ~IHostActivity() = default;
  virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
};

class JavaActivity : public HostSingleInstance<JavaActivity> {
 public:
  std::shared_ptr<IHostActivity> mActivityInstance;

  void Awake() override { ClaimInstance(); }
  void Start() override { setup(); }
  void setup();

  void showAdIfNecessary();
  void queryForCoin(int num);
  void showRewardedVideo();
  void showRewardedVideoWithType(int type);
  void debugLog(const std::string& s);
  void useOneHp();
  void earnHp(int num);
  void goToGiftPage();
  void LogEvent(const std::string& eventName);

 private:
  void CallHost(const std::string& method, std::vector<std::string> args = {});
};

class JavaActivityEmulator : public HostSingleInstance<JavaActivityEmulator> {
 public:
  bool isInReviewMode = false;
  bool isRewardDoubled = false;
  int numCoin = 0;
  int numHp = 60;
  float recoverTime = 0;
  float serverDelay = 0.5f;

  void Awake() override { ClaimInstance(); }
  // Fills the game's mirrors as the host would.
  void Start() override;
  void Update() override;

  void showAdIfNecessary();
  void queryCoins(int i) { DelayedCoinAnswer(i, serverDelay); }
  void DelayedCoinAnswer(int i, float seconds);
  void showRewardedVideo();
  void showRewardedVideoWithType(int type);
  void useOneHp();

 private:
  void RefillAll();
  static void Send(const std::string& message, const std::string& argument = "");
};

// Receives the host's messages by name.
class TamberFunctionCaller : public HostSingleInstance<TamberFunctionCaller> {
 public:
  std::function<void()> callback;  // unused

  void Awake() override { ClaimInstance(); }
  // Runs a host message; false (with a warning) for a name the bridge does not accept.
  virtual bool HandleMessage(const std::string& message, const std::string& argument);
  // Decimal integer text; anything else reads 0.
  static int ParseNumber(const std::string& text);
  static const std::vector<std::string>& AcceptedMessages();
};

class UtilityManager : public HostSingleInstance<UtilityManager> {
 public:
  bool reviewMode = false;
  pf::Event<bool> setReviewModeEvent;
  bool tutorialShowing = false;
  int testGroup = -1;
  pf::Ref<pf::GameObject> instructionCanvas;

  void Awake() override;
  bool isReviewMode() const { return reviewMode; }
  bool isTutorialShowing() const { return tutorialShowing; }
  void setNotRookie();
  void setTutorial(bool b);
  void setReviewMode();
  int getGroup() const { return testGroup % 2; }
  bool isRookie() const;
  void setTestGroup(int gp) { testGroup = gp; }
};

class LifeManager : public HostSingleInstance<LifeManager> {
 public:
  pf::Ref<pf::GameObject> countdownPanel;
  pf::Ref<pf::Text> txNumLife;
  pf::Ref<pf::Text> txCountdown;
  pf::Ref<pf::GameObject> recoveryUI;
  pf::Ref<pf::GameObject> noHpUI;
  int maxHp = 0;
  double refillPeriod = 0;     // seconds
  double refillCountdown = 0;  // seconds
  int64_t refillTime = 0;      // Unix milliseconds
  int numHp = 0;

  void Awake() override { ClaimInstance(); }
  void Update() override;

  void refillOneHp();
  void updatePanel();
  void useOneLife();
  void addLife(int n);
  int getNumLife() const { return numHp; }
  int getMaxLives() const { return maxHp; }
  void setMaxHp(int n) { maxHp = n; }
  void setRefillPeriod(int n) { refillPeriod = n; }
  void saveRefillTime();
  void hpNumSync(int n);
  void hpTimeSync(int n);
  void updateCountdownPanel();
  void ShowRecoveryUI();
};

// The flying coin number as the coin mirror starts it; the game screen's coin effect implements
// it and reports its number when its flight ends.
class ICoinEffect {
 public:
  virtual ~ICoinEffect() = default;
  virtual void SetCoinSprite(pf::SpritePtr sprite) = 0;
  virtual void SetNumber(int number) = 0;
  virtual void SetOnComplete(std::function<void(int number)> onComplete) = 0;
};

// The host's coin balance.
class CoinManager : public Singleton<CoinManager> {
 public:
  pf::TemplateBuilder ticketEffectPrefab;  // an object carrying an ICoinEffect
  pf::SpritePtr gemSprite, hintSprite;
  int numCoin = 0;

  void updateCoinPanel() {}
  bool IsMoneyEnough(int th) const { return numCoin >= th; }
  // The completion is accepted and not called.
  void useCoin(int n, std::function<void()> onComplete = nullptr);
  void addCoin(int n, std::function<void()> onComplete = nullptr);
  void askForCoinFromServer(int n);
  void setNumCoin(int n) { numCoin = n; }
};

class SelfCheckingRewardedVideoObj : public pf::Component {
 public:
  pf::Ref<pf::GameObject> maskT;
  float period = 0.3f;
  float timeCount = 0;
  void Awake() override { timeCount = 0; }
  void Update() override;
};

class ReviewModeSensitiveObject : public pf::Component {
 public:
  void Start() override;
  void OnDestroy() override;
  void ConfigureObj(bool isReviewMode);

 private:
  pf::EventHandlerId subscription_ = 0;
  pf::Ref<UtilityManager> subscribed_;
};

class MenuView : public pf::Component {
 public:
  // Tells the host, then moves the story on (FoundationLinks::nextStoryMessage).
  void LogEvent(const std::string& eventName);
};
