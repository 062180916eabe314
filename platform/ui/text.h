#pragma once
// UI text with rich-text tags, laid out here and drawn run by run through the renderer.
//
// Tags: <b>..</b>, <i>..</i> (read, drawn upright), <color=#RRGGBB>..</color> (also #RGB,
// #RRGGBBAA and colour names), <link="id">..</link>, and <noparse>..</noparse>, whose inside is
// shown as it is. A tag that cannot be read, or a closing tag without its opening one, is shown as
// plain text; an unclosed tag runs to the end.
//
// Text from outside the game (player names, mails, chat) goes into a label either with richText
// off, or through RichText::Escape when it sits among tags of our own.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"

namespace pf {

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "white", ...).
bool ParseHtmlColor(const std::string& text, Color* out);

struct TextRun {
  std::string text;
  std::optional<Color> color;  // from a colour tag
  bool bold = false;
  bool italic = false;
  std::string link;            // link id, empty outside links
  int linkIndex = -1;          // which link span (0, 1, ...), -1 outside links
};

namespace RichText {
std::vector<TextRun> Parse(const std::string& text);
// The text without the tags that Parse reads.
std::string StripTags(const std::string& text);
// Text that Parse shows exactly as given, tags and all: "<b>" + Escape(name) + "</b>".
std::string Escape(const std::string& text);
}  // namespace RichText

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic, public ILayoutElement {
 public:
  std::string text;
  float fontSize = 24;
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1;
  bool resizeTextForBestFit = false;
  float resizeTextMinSize = 10;
  float resizeTextMaxSize = 40;

  // A laid-out piece of one run on one line, in local space.
  struct Piece {
    std::string text;
    int run = 0;
    Rect box;
    int line = 0;
  };
  struct Layout {
    std::vector<Piece> pieces;   // visible pieces only
    std::vector<TextRun> runs;
    float fontSize = 0;          // the size used (best fit may shrink it)
    float lineHeight = 0;
    int lineCount = 0;           // all lines, shown or not
    Vec2 size;                   // of all lines
  };
  const Layout& GetLayout();

  // The link id under a screen point, or "" when none.
  std::string FindLinkAt(Vec2 screen);
  // The index of the link span under a screen point, or -1.
  int FindLinkIndexAt(Vec2 screen);

  float preferredWidth();
  float preferredHeight();
  // Local position of the point after the last character (the bottom of its line).
  Vec2 EndOfTextLocal();

  void Draw(Renderer& renderer, float group_alpha) override;
  LayoutSizes GetLayoutSizes(int axis) const override;

 private:
  struct Key {
    std::string text;
    float fontSize, width, height, lineSpacing, minSize, maxSize, scale;
    bool bold, rich, wrap, truncate, bestFit;
    TextAnchor alignment;
    const void* renderer;
    bool operator==(const Key&) const = default;
  };
  void FillKey(Key& k) const;
  // The key of the current state in a buffer kept from call to call (no allocation).
  Key& ScratchKey() {
    FillKey(scratch_key_);
    return scratch_key_;
  }
  Key scratch_key_;
  Layout Build(const Key& key) const;
  std::optional<Key> key_;
  Layout layout_;
  std::optional<Key> pref_width_key_, pref_height_key_;
  float pref_width_ = 0, pref_height_ = 0;
};

}  // namespace pf
