#pragma once
// A one-line (or multi-line) text entry. A press on it gives it the keyboard; typed text comes
// from pf::Input::inputString, Backspace deletes the last character, Return ends the edit (or
// adds a line break in a multi-line field), Escape ends it too, and so does a press elsewhere.
// The content type filters what may be typed; characterLimit counts characters, not bytes.
#include <string>

#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace pf {

class Text;
class UIImage;

class InputField : public Selectable, public ISelectHandler, public IDeselectHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };
  enum class LineType { SingleLine, MultiLine };

  Ref<Text> textComponent;  // shows the text (masked for passwords)
  Ref<Graphic> placeholder;  // shown while the text is empty
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  int characterLimit = 0;    // 0: no limit
  bool readOnly = false;
  char asteriskChar = '*';
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  float caretWidth = 2;
  float caretBlinkRate = 0.85f;  // blinks per second; 0 keeps it on
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  const std::string& text() const { return text_; }
  void SetText(const std::string& value) { SetTextInternal(value, true); }
  void SetTextWithoutNotify(const std::string& value) { SetTextInternal(value, false); }
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerDown(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;

  // Whether one typed character may go in at the end of the current text.
  bool IsValidChar(const std::string& utf8_char) const;

 private:
  void SetTextInternal(const std::string& value, bool notify);
  void Append(const std::string& typed);
  void Backspace();
  void EndEdit();
  void UpdateLabel();
  void UpdateCaret();

  std::string text_;
  bool focused_ = false;
  double focus_time_ = 0;
  Ref<UIImage> caret_;
};

}  // namespace pf
