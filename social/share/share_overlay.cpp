/*
 * Provides the share sheet drawn by the game itself and the slot that holds the sheet in use.
 * ShareSheets::Current gives callers the sheet, whose Share opens an overlay; Open builds the
 * widgets and Show fills them from the request. Each button that succeeds records a target, and
 * closing turns the recorded targets into the result. The done callback therefore runs when the
 * player closes the overlay, not when a button is used.
 */
#include "social/share/share_overlay.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "platform/core/desktop.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/popup_look.h"

namespace fs = std::filesystem;

namespace {

// Held by the game context rather than in a global, so the chosen sheet belongs to that context.
struct SheetSlot {
  std::unique_ptr<IShareSheet> sheet;
};

// "Pellmora-20261228-195501.png" in the folder, with "-2", "-3"... when the name is taken.
std::string FreePictureName(const std::string& folder) {
  // The stamp uses local time and whole seconds, so two saves within one second ask for the same
  // name; the second gets "-2" before the extension.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string path = folder + "/Pellmora-" + stamp + ".png";
  std::error_code ec;
  // An error from exists reads as "not there" and ends the loop, so a folder that cannot be read
  // does not make it run on.
  for (int n = 2; fs::exists(path, ec); ++n) path = folder + "/Pellmora-" + stamp + "-" + std::to_string(n) + ".png";
  return path;
}

// Needs the overlay component to exist already, since it stores the widgets in it and binds the
// buttons to it. The two flags only decide whether the save and open buttons are active; the texts
// and the picture come from Show.
pf::GameObject* Build(pf::GameObject* root, ShareOverlay* overlay, bool hasPicture, bool hasLink) {
  using PopupLook::Palette;
  auto* canvas = root->AddComponent<pf::Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = ShareOverlay::kSortingOrder;
  // Created before the panel, so it is drawn behind it and the panel's buttons still receive their
  // taps.
  pf::GameObject* back = pf::CreateUIObject("Backdrop", root);
  back->GetComponent<pf::RectTransform>()->Stretch();
  back->AddComponent<pf::UIImage>()->color = {0, 0, 0, 0.55f};  // catches every tap below

  pf::GameObject* panel = PopupLook::Place(root, "Panel", {0, 0}, {940, 1500});
  PopupLook::AddSlicedArt(panel, PopupLook::kPanelArt);
  PopupLook::AddText(panel, "Title", PopupLook::Tr("ShareTitle"), {0, 650}, {760, 110}, 62, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* frame = PopupLook::Place(panel, "PictureFrame", {0, 250}, {760, 640});
  frame->AddComponent<pf::UIImage>()->color = {0.93f, 0.89f, 0.80f, 1};
  pf::GameObject* picture = PopupLook::Place(frame, "Picture", {0, 0}, {740, 620});
  auto* image = picture->AddComponent<pf::UIImage>();
  image->preserveAspect = true;
  image->raycastTarget = false;
  overlay->pictureImage = image;
  overlay->shareText = PopupLook::AddText(panel, "Text", "", {0, -160}, {800, 170}, 34, Palette::Body,
                                          pf::TextAnchor::MiddleCenter);
  overlay->noteText = PopupLook::AddText(panel, "Note", "", {0, -290}, {820, 80}, 28, Palette::Body,
                                         pf::TextAnchor::MiddleCenter);
  pf::Text* copyLabel = nullptr;
  pf::Text* saveLabel = nullptr;
  pf::Button* copy = PopupLook::AddButton(panel, "CopyTextButton", PopupLook::Tr("ShareCopyText"), {-215, -420},
                                          {410, 120}, PopupLook::kNeutralArt, pf::Color::White(), &copyLabel);
  PopupLook::OnClick(copy, overlay, [](ShareOverlay& o) { o.CopyTextOnClick(); });
  pf::Button* save = PopupLook::AddButton(panel, "SavePictureButton", PopupLook::Tr("ShareSavePicture"), {215, -420},
                                          {410, 120}, PopupLook::kNeutralArt, pf::Color::White(), &saveLabel);
  // Longer labels of some languages shrink to one line.
  for (pf::Text* label : {copyLabel, saveLabel})
    if (label) {
      // The largest size is the label's normal size, so best fit can only shrink the text, down to
      // 26, and short labels look as before.
      label->resizeTextForBestFit = true;
      label->resizeTextMaxSize = label->fontSize;
      label->resizeTextMinSize = 26;
    }
  PopupLook::OnClick(save, overlay, [](ShareOverlay& o) { o.SavePictureOnClick(); });
  save->gameObject()->SetActive(hasPicture);
  pf::Button* open = PopupLook::AddButton(panel, "OpenLinkButton", PopupLook::Tr("ShareOpenLink"), {0, -570},
                                          {500, 120}, PopupLook::kAcceptArt);
  PopupLook::OnClick(open, overlay, [](ShareOverlay& o) { o.OpenLinkOnClick(); });
  open->gameObject()->SetActive(hasLink);
  overlay->openLinkButtonObj = open->gameObject();
  pf::Button* close = PopupLook::AddCloseButton(panel);
  PopupLook::OnClick(close, overlay, [](ShareOverlay& o) { o.CloseOnClick(); });
  return root;
}

}  // namespace

const char* ShareResultName(ShareResult result) { return result == ShareResult::Shared ? "Shared" : "Cancelled"; }

// Creates the overlay sheet on first use, or again after Use was given a null pointer. The slot
// keeps ownership: a reference from here is valid until Use replaces the sheet, so ask again for
// each share instead of storing it.
IShareSheet& ShareSheets::Current() {
  SheetSlot& slot = GameContext::Current().Own<SheetSlot>();
  if (!slot.sheet) slot.sheet = std::make_unique<OverlayShareSheet>();
  return *slot.sheet;
}

void ShareSheets::Use(std::unique_ptr<IShareSheet> sheet) { GameContext::Current().Own<SheetSlot>().sheet = std::move(sheet); }

void ShareSheets::LogResult(ShareResult result, const std::string& target) {
  pf::Log::Info(std::string("result ") + ShareResultName(result) + ", target " + target);
}

// The sheet keeps nothing between shares; the request and the callback live in the overlay it
// opens.
void OverlayShareSheet::Share(const ShareRequest& request, ShareDone done) { ShareOverlay::Open(request, std::move(done)); }

// The order matters: the component comes first because Build writes into it, and Show comes last
// because it reaches the widgets through the references Build stored.
ShareOverlay* ShareOverlay::Open(const ShareRequest& request, ShareDone done) {
  pf::GameObject* root = pf::CreateUIObject("ShareOverlay");
  root->GetComponent<pf::RectTransform>()->Stretch();
  auto* overlay = root->AddComponent<ShareOverlay>();
  Build(root, overlay, !request.file.empty(), pf::Desktop::IsWebAddress(request.url));
  overlay->Show(request, std::move(done));
  return overlay;
}

void ShareOverlay::Show(const ShareRequest& shown, ShareDone answer) {
  // Kept as a copy because the buttons read it later, when the caller's request may be gone.
  request = shown;
  done = std::move(answer);
  if (pf::UIImage* image = pictureImage.Get()) {
    // An empty path or a PNG that does not load hides the picture, and the text is still shown.
    std::optional<pf::Image> picture = request.file.empty() ? std::nullopt : pf::LoadPng(request.file);
    if (picture) image->SetSprite(pf::Sprite::FromImage(std::move(*picture), 100, "SharePicture"));
    image->gameObject()->SetActive(picture.has_value());
  }
  if (pf::Text* text = shareText.Get()) text->text = request.url.empty() ? request.text : request.text + "\n" + request.url;
}

// Keeps each target once, in order of first use: copying, saving and copying again gives
// "clipboard", "pictures".
void ShareOverlay::AddTarget(const std::string& target) {
  for (const std::string& t : targets)
    if (t == target) return;
  targets.push_back(target);
}

void ShareOverlay::CopyTextOnClick() {
  // Composed just like the text shown by Show, with the link on a line of its own, so the player
  // pastes what is on screen. Change both together.
  pf::Desktop::SetClipboardText(request.url.empty() ? request.text : request.text + "\n" + request.url);
  AddTarget("clipboard");
  if (pf::Text* note = noteText.Get()) note->text = Translations::Translate("ShareCopied", "ShareCopied");
}

void ShareOverlay::SavePictureOnClick() {
  if (request.file.empty()) return;
  const std::string path = FreePictureName(pf::Desktop::PicturesFolder());
  std::error_code ec;
  // With copy_options::none an existing file is an error and is not overwritten, even if one
  // appears after the name was chosen.
  fs::copy_file(request.file, path, fs::copy_options::none, ec);
  pf::Text* note = noteText.Get();
  if (ec) {
    pf::Log::Error("could not save the shared picture into " + path + ": " + ec.message());
    if (note) note->text = Translations::Translate("ShareSaveFailed", "ShareSaveFailed");
    return;
  }
  pf::Log::Info("saved the shared picture as " + path);
  // Set, like the target, only after the copy succeeded; a failed save leaves the share counted as
  // before.
  savedPicture = path;
  AddTarget("pictures");
  if (note) note->text = Translations::Replace(Translations::Translate("ShareSavedTo", "ShareSavedTo"), {{"$path", path}});
}

void ShareOverlay::OpenLinkOnClick() {
  // Counts as a share only if the address was really opened.
  if (pf::Desktop::OpenUrl(request.url)) AddTarget("browser");
}

void ShareOverlay::CloseOnClick() {
  // Destruction may come later than this call, so a second tap can still get here; the flag makes
  // sure the callback runs once.
  if (answered) return;
  answered = true;
  std::string target;
  // The names are joined with commas, as in "clipboard,browser". No targets gives an empty string
  // and Cancelled; a single one is enough for Shared.
  for (const std::string& t : targets) target += (target.empty() ? "" : ",") + t;
  const ShareResult result = targets.empty() ? ShareResult::Cancelled : ShareResult::Shared;
  // Moved into a local because the member goes away with the object. Calling it after Destroy lets
  // the callback open another overlay or lift an input block once this one is on its way out.
  ShareDone answer = std::move(done);
  pf::Destroy(gameObject());  // may be at once: nothing of this is read after it
  if (answer) answer(result, target);
}
