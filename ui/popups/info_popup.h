#pragma once
// A title and a text with an OK button: news, rules, short explanations.
#include <string>

#include "ui/screens/popup.h"

namespace pf {
class Text;
}

class InfoPopup : public Popup {
 public:
  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::Text> bodyText;

  void SetInfo(const std::string& title, const std::string& body);
  // Sets both from translation tokens (a token without translation shows as itself).
  void SetInfoTokens(const std::string& titleToken, const std::string& bodyToken);
};
