#pragma once
// The pause popup of a game: music and sound switches, resume, and restart or quit at the cost
// of a life (both asked first through the confirmation popup).
#include <functional>
#include <string>

#include "game/board/game_type.h"
#include "ui/screens/popup.h"

namespace pf {
class UIImage;
}

class ConfirmationPopup;

namespace PellmoraKit {

class GameScreen;

class PausePopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/PausePopup";

  pf::Ref<pf::UIImage> musicButtonImage, soundButtonImage;

  void Start() override;
  void OnContinueButtonPressed();
  void OnRestartButtonPressed();
  void OnQuitButtonPressed();
  void OnMusicButtonPressed();
  void OnSoundButtonPressed();
  // The parent game screen's type, Main without one.
  GameType GetGameType() const;

 private:
  GameScreen* Screen() const;
  void RefreshSwitches();
  // The confirmation popup; onAccept gets it (still open).
  void Confirm(const std::string& descriptionKey, std::function<void(pf::Ref<ConfirmationPopup>)> onAccept);
  // The first-pass warning of a main level, then next; next at once otherwise.
  void AskFirstPass(std::function<void()> next);
  // Closes the popup as Continue does when the level was won or lost while it was open.
  bool ResumeIfDecided();
  void RestartAndLoseOneHeart();
  void LoseAndEndLevel();
};

}  // namespace PellmoraKit
