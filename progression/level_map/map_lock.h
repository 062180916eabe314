#pragma once
// The lock between two maps of the level map, its unlock popup ("Popups/MapUnlockPopup": stars
// earned on the map before it, or coins) and the feature buttons the map shows from a level on.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
class Transform;
}  // namespace pf
class BaseScreen;

namespace PellmoraKit {

class GameConfiguration;

// One per map of the shown world except the last; it stands on map `mapIndex` and guards map
// `mapIndex` + 1.
class MapLock : public pf::Component {
 public:
  // The map's; loaded from the configuration asset when unset.
  mutable std::shared_ptr<GameConfiguration> gameConfig;
  int mapIndex = 0;
  pf::Ref<BaseScreen> screen;

  // Hides the lock at once when the star-condition regions are off or its map was opened.
  void Init(int mapIndex, BaseScreen* screen);
  // The lock's button (and a press on a level it blocks): the unlock popup once every level of
  // its map is passed, a warning otherwise.
  void LockButtonOnClick();
  // Stars earned on the lock's map.
  int GetMapStarCount() const;
  // The last level of the lock's map.
  int GetMapLevelBeforeLock() const;
  bool IsUnlockable() const;
  void CheckUnlock();
  // Hides the lock (0.5 s).
  void Unlock();

  const GameConfiguration* Config() const;

 private:
  pf::Routine HideThenDisable();
};

class MapUnlockPopup : public Popup {
 public:
  pf::Ref<pf::Text> titleText, starCountText, coinUnlockNumText;
  int starCount = 0;
  pf::Ref<MapLock> mapLock;

  void Init(int mapIndex, int starCount, MapLock* mapLock);
  void StarUnlockButtonOnClick();
  void CoinUnlockButtonOnClick();
  // Opens the lock: its flag, the walk to the new level, the area pack offer.
  void Unlock();
  void SetTitle(int mapIndex);
  void SetStarCondition(int starCount);
  void SetCoinUnlockNum();

 private:
  const GameConfiguration* Config() const;
};

// Feature buttons of the map that show from a level on (and, when asked, only while their flag
// is not set). Applies itself when it starts.
class MetaSystemController : public pf::Component {
 public:
  struct MetaSystemUnlockInfo {
    pf::Ref<pf::GameObject> metaSystemButtonObj;
    int levelIdx = 0;
    bool checkNotTriggered = false;
    std::string entryName;
  };
  std::vector<MetaSystemUnlockInfo> metaSystemUnlockInfos;

  void Start() override;
  void Apply();
};

}  // namespace PellmoraKit
