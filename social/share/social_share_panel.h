#pragma once
// The share panel: a title and three ways to share a picture of the screen with a text and its
// hashtags (the share sheet, the social network, the microblog). The gacha reveal shows one under
// a newly drawn character.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace pf {
class Text;
}

class SocialSharePanel : public pf::Component {
 public:
  std::string shareTitle;
  std::string textToken;
  std::vector<std::string> hashTagTokens;
  pf::Ref<pf::Text> shareTitleText;

  void Init(const std::string& shareTitleToken, const std::string& textToken, std::vector<std::string> hashTagTokens);

  // The text, a line break, then "#" + each hashtag's translation + " ".
  static std::string ShareText(const std::string& textToken, const std::vector<std::string>& hashTagTokens);
  // "#" + each hashtag's translation, for a post that takes them apart from its text.
  static std::vector<std::string> PostHashtags(const std::vector<std::string>& hashTagTokens);
  // The picture file the share sheet is handed ("cache/share.png" in the data folder).
  static std::string SharePicturePath();

  void ShareScreenShot();
  void FacebookShare();
  void TweetShare();

  // The panel's look: the title over the three buttons.
  static SocialSharePanel* Build(pf::GameObject* parent, pf::Vec2 center);

 private:
  pf::Routine ShareScreenShotRoutine();
};
