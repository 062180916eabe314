/*
 * Holds the typed UTF-8 text, edits it at its end, and mirrors it into the label, the placeholder
 * and a blinking caret. A press or a selection starts the edit; Update then splits the frame's
 * input into characters, which Append filters and Backspace removes, until Return, Escape, a
 * deselection or a loss of interactivity leads to EndEdit. The focused_ flag guards both ends, so
 * selection callbacks caused by starting or ending an edit do nothing the second time.
 */
#include "platform/ui/input_field.h"

#include <cctype>
#include <cmath>

#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace pf {

namespace {

// The lead byte gives the length: 0xC3 starts a two-byte character. A stray continuation byte
// counts as one, so the loop advances on any input, and a sequence cut short at the end is clipped
// to the bytes left.
std::vector<std::string> CodePointsOf(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    len = std::min(len, s.size() - i);
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

size_t CountCodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool IsAsciiDigit(const std::string& c) { return c.size() == 1 && std::isdigit(static_cast<unsigned char>(c[0])); }
bool IsAsciiAlnum(const std::string& c) { return c.size() == 1 && std::isalnum(static_cast<unsigned char>(c[0])); }
bool IsLetter(const std::string& c) {
  return c.size() > 1 || (c.size() == 1 && std::isalpha(static_cast<unsigned char>(c[0])));
}

}  // namespace

void InputField::Awake() { Selectable::Awake(); }

void InputField::Start() { UpdateLabel(); }

void InputField::OnDisable() {
  if (focused_) EndEdit();
  Selectable::OnDisable();
}

// Judges c against text_ as it stands before c is added, which is how a minus sign is held to the
// first place and a decimal point to one.
bool InputField::IsValidChar(const std::string& c) const {
  if (c.empty()) return false;
  if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x20) return false;
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password: return true;
    case ContentType::Pin: return IsAsciiDigit(c);
    case ContentType::IntegerNumber: return IsAsciiDigit(c) || (c == "-" && text_.empty());
    case ContentType::DecimalNumber:
      return IsAsciiDigit(c) || (c == "-" && text_.empty()) || (c == "." && text_.find('.') == std::string::npos);
    case ContentType::Alphanumeric: return IsAsciiAlnum(c);
    case ContentType::Name:
      if (IsLetter(c)) return true;
      if (c == " ") return !text_.empty() && text_.back() != ' ';
      return (c == "'" || c == "-") && !text_.empty();
    case ContentType::EmailAddress:
      if (IsAsciiAlnum(c)) return true;
      if (c == "@") return text_.find('@') == std::string::npos;
      return c.size() == 1 && std::string("!#$%&'*+-/=?^_`{|}~.").find(c[0]) != std::string::npos;
  }
  return false;
}

// Cuts to the limit but applies neither readOnly nor the content type filter; those bind typed
// input.
void InputField::SetTextInternal(const std::string& value, bool notify) {
  std::string v = value;
  if (characterLimit > 0 && CountCodePoints(v) > static_cast<size_t>(characterLimit)) {
    std::string cut;
    auto cps = CodePointsOf(v);
    for (int i = 0; i < characterLimit; ++i) cut += cps[i];
    v = cut;
  }
  // Compared after the cut, so an over-long value that shortens to the current text raises no
  // event.
  if (v == text_) return;
  text_ = v;
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

// text_ grows inside the loop, so a character is judged against the ones just accepted: "1.2.3"
// typed into an empty decimal field gives "1.23". Listeners hear of the batch once.
void InputField::Append(const std::string& typed) {
  if (readOnly) return;
  bool changed = false;
  for (auto& c : CodePointsOf(typed)) {
    // IsValidChar rejects control characters, so a line break has to be let through here.
    if (c == "\n" && lineType != LineType::MultiLine) continue;
    if (c != "\n" && !IsValidChar(c)) continue;
    if (characterLimit > 0 && CountCodePoints(text_) >= static_cast<size_t>(characterLimit)) break;
    text_ += c;
    changed = true;
  }
  if (!changed) return;
  UpdateLabel();
  onValueChanged.Invoke(text_);
}

void InputField::Backspace() {
  if (readOnly || text_.empty()) return;
  // Steps back over continuation bytes to the lead byte, so a whole character goes, not just its
  // last byte.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  text_.erase(i);
  UpdateLabel();
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  // Set before selecting, since selecting this object can call OnSelect and come back here.
  focused_ = true;
  focus_time_ = Time::unscaledTime();
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
  UpdateLabel();
  UpdateCaret();
}

void InputField::DeactivateInputField() {
  if (focused_) EndEdit();
}

void InputField::EndEdit() {
  if (!focused_) return;
  focused_ = false;
  UpdateCaret();
  // If focus left because something else was selected, that new selection must stay.
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
    es->SetSelectedGameObject(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button == PointerButton::Left) ActivateInputField();
}

void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { EndEdit(); }

void InputField::Update() {
  Selectable::Update();
  if (!focused_) return;
  if (!IsInteractable()) {
    EndEdit();
    return;
  }
  bool return_key = Input::GetKeyDown(KeyCode::Return);
  std::string typed;
  for (auto& c : CodePointsOf(Input::inputString())) {
    // Text typed before the backspace goes in first, so "ab\bc" adds "ac".
    if (c == "\b") {
      Append(typed);
      typed.clear();
      Backspace();
    } else if (c == "\n" || c == "\r") {
      // With the Return key down this frame, the character is dropped here and one break is
      // appended after the loop, so a single press does not add two.
      if (lineType == LineType::MultiLine && !return_key) {
        typed += "\n";
      } else if (lineType != LineType::MultiLine) {
        return_key = true;
      }
    } else {
      typed += c;
    }
  }
  Append(typed);
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  if (return_key) {
    if (lineType == LineType::MultiLine) {
      Append("\n");
    } else {
      EndEdit();
      return;
    }
  }
  if (Input::GetKeyDown(KeyCode::Escape)) {
    EndEdit();
    return;
  }
  UpdateCaret();
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent.Get()) {
    t->richText = false;
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
      t->text = std::string(CountCodePoints(text_), asteriskChar);
    else
      t->text = text_;
  }
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::UpdateCaret() {
  Text* t = textComponent.Get();
  if (!t) return;
  UIImage* caret = caret_.Get();
  if (!caret) {
    if (!focused_) return;
    GameObject* o = CreateUIObject("Caret", t->gameObject());
    caret = o->AddComponent<UIImage>();
    caret->raycastTarget = false;
    // Keeps a layout group on the text object from moving or sizing the caret.
    o->AddComponent<LayoutElement>()->ignoreLayout = true;
    caret_ = caret;
  }
  bool visible = focused_;
  if (visible && caretBlinkRate > 0) {
    // The caret is lit for the first half of each period, counted from the moment of focus: at
    // 0.85 blinks per second it shows for about 0.59 s, then hides as long.
    double period = 1.0 / caretBlinkRate;
    visible = std::fmod(Time::unscaledTime() - focus_time_, period) < period / 2;
  }
  caret->color = caretColor;
  caret->SetEnabled(visible);
  if (!visible) return;
  RectTransform* rt = caret->rectTransform();
  const Text::Layout& l = t->GetLayout();
  float line = l.lineHeight > 0 ? l.lineHeight : t->fontSize;
  rt->SetPivot({0, 0});
  rt->SetSizeDelta({caretWidth, line});
  Vec2 end = t->EndOfTextLocal();
  Vec3 local = rt->transform().localPosition();
  rt->transform().SetLocalPosition({end.x, end.y, local.z});
}

}  // namespace pf
