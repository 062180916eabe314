#pragma once
// The desktop's share sheet: an overlay over everything (the story layer's input block too) with
// the picture, the text and the buttons that copy the text to the clipboard, save the picture
// into the player's pictures folder and open the address in the browser. Closing it answers the
// request: Shared with where it went, or Cancelled when nothing was done.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "social/share/share_sheet.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

class ShareOverlay : public pf::Component {
 public:
  static constexpr int kSortingOrder = 1500;  // over the story layer (1000)

  pf::Ref<pf::UIImage> pictureImage;
  pf::Ref<pf::Text> shareText, noteText;
  pf::Ref<pf::GameObject> openLinkButtonObj;

  // Builds the overlay in the running scene and shows the request.
  static ShareOverlay* Open(const ShareRequest& request, ShareDone done);

  void CopyTextOnClick();
  void SavePictureOnClick();
  void OpenLinkOnClick();
  void CloseOnClick();

  // The file the picture was saved to, or empty.
  const std::string& SavedPicture() const { return savedPicture; }
  const ShareRequest& Request() const { return request; }

 private:
  void Show(const ShareRequest& shown, ShareDone answer);
  void AddTarget(const std::string& target);

  ShareRequest request;
  ShareDone done;
  std::vector<std::string> targets;
  std::string savedPicture;
  bool answered = false;
};

// The share sheet that opens the overlay.
class OverlayShareSheet : public IShareSheet {
 public:
  void Share(const ShareRequest& request, ShareDone done) override;
};
