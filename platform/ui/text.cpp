/*
 * Turns a label's string into styled runs, breaks them into lines that fit the label's rect, and
 * draws the placed pieces. RichText::Parse makes the runs, Build places them word by word, and
 * GetLayout keeps Build's result until the Key of its inputs changes. Drawing, link lookup and the
 * end-of-text position read that cached layout, so they agree on where a piece sits. The preferred
 * sizes call Build with an altered key and keep caches of their own. All of them fill one scratch
 * key per label, which holds only until the next call refills it.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pf {

// ---- Colours ----

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  const char* name;
  unsigned char r, g, b;
};
constexpr NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},        {"green", 0, 128, 0},     {"blue", 0, 0, 255},       {"white", 255, 255, 255},
    {"black", 0, 0, 0},        {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},     {"magenta", 255, 0, 255},
    {"orange", 255, 165, 0},   {"purple", 128, 0, 128},  {"grey", 128, 128, 128},   {"gray", 128, 128, 128},
    {"lime", 0, 255, 0},       {"brown", 165, 42, 42},   {"silver", 192, 192, 192}, {"navy", 0, 0, 128},
    {"teal", 0, 128, 128},     {"olive", 128, 128, 0},   {"maroon", 128, 0, 0},     {"aqua", 0, 255, 255},
    {"fuchsia", 255, 0, 255},  {"lightblue", 173, 216, 230}, {"darkblue", 0, 0, 160},
};

}  // namespace

// Writes out only on success, so a failed call leaves the caller's colour as it was; a null out
// just checks the text.
bool ParseHtmlColor(const std::string& text, Color* out) {
  if (text.empty()) return false;
  if (text[0] != '#') {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& n : kNamedColors)
      if (lower == n.name) {
        if (out) *out = Color::FromRgba8(n.r, n.g, n.b);
        return true;
      }
    return false;
  }
  std::string hex = text.substr(1);
  for (char c : hex)
    if (HexDigit(c) < 0) return false;
  int v[4] = {255, 255, 255, 255};
  if (hex.size() == 3 || hex.size() == 4) {
    // A single digit is doubled, which is what 17 does: "8" gives 8 * 17 = 136, or 0x88, and "f"
    // gives 255.
    for (size_t i = 0; i < hex.size(); ++i) v[i] = HexDigit(hex[i]) * 17;
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (size_t i = 0; i < hex.size() / 2; ++i) v[i] = HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]);
  } else {
    return false;
  }
  if (out)
    *out = Color::FromRgba8(static_cast<unsigned char>(v[0]), static_cast<unsigned char>(v[1]),
                            static_cast<unsigned char>(v[2]), static_cast<unsigned char>(v[3]));
  return true;
}

// ---- Rich text ----

namespace RichText {

namespace {

std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// The tags open at one point of the text. Colours and links are stacks, so closing one brings back
// the one around it; bold and italic need only a depth count.
struct Style {
  std::vector<Color> colors;
  int bold = 0, italic = 0;
  std::vector<std::pair<std::string, int>> links;
};

// Applies a tag to the style; false when it is not a tag we read (then it shows as text).
bool ApplyTag(const std::string& tag, Style& st, int& next_link) {
  if (tag == "b") return ++st.bold, true;
  if (tag == "/b") return st.bold > 0 ? (--st.bold, true) : false;
  if (tag == "i") return ++st.italic, true;
  if (tag == "/i") return st.italic > 0 ? (--st.italic, true) : false;
  if (tag == "/color") {
    if (st.colors.empty()) return false;
    st.colors.pop_back();
    return true;
  }
  if (tag == "/link") {
    if (st.links.empty()) return false;
    st.links.pop_back();
    return true;
  }
  if (tag.rfind("color=", 0) == 0) {
    Color c;
    if (!ParseHtmlColor(Unquote(tag.substr(6)), &c)) return false;
    st.colors.push_back(c);
    return true;
  }
  if (tag.rfind("link=", 0) == 0) {
    std::string id = Unquote(tag.substr(5));
    // Each opening tag takes a new index, so two links with the same id can still be told apart.
    st.links.push_back({id, next_link++});
    return true;
  }
  return false;
}

void Append(std::vector<TextRun>& runs, const Style& st, const std::string& s) {
  if (s.empty()) return;
  TextRun r;
  if (!st.colors.empty()) r.color = st.colors.back();
  r.bold = st.bold > 0;
  r.italic = st.italic > 0;
  if (!st.links.empty()) {
    r.link = st.links.back().first;
    r.linkIndex = st.links.back().second;
  }
  if (!runs.empty()) {
    TextRun& last = runs.back();
    bool same_color = last.color.has_value() == r.color.has_value() && (!r.color || *last.color == *r.color);
    // Text of the same style extends the last run. The link index is compared, not the id, so
    // neighbouring links with equal ids stay separate runs.
    if (same_color && last.bold == r.bold && last.italic == r.italic && last.linkIndex == r.linkIndex) {
      last.text += s;
      return;
    }
  }
  r.text = s;
  runs.push_back(std::move(r));
}

}  // namespace

// One pass: the next '>' and '<' are looked for again only once passed, the text before a tag
// goes out in the style before it, and the style is never copied, so any text (thousands of
// unclosed tags too) takes time in step with its length.
std::vector<TextRun> Parse(const std::string& text) {
  constexpr std::string_view kNoParseEnd = "</noparse>";
  std::vector<TextRun> runs;
  Style st;
  int next_link = 0;
  std::string pending;
  size_t next_close = 0, next_open = 0;  // the first '>' and '<' after the last place looked at
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      if (next_close != std::string::npos && next_close <= i) next_close = text.find('>', i + 1);
      if (next_open != std::string::npos && next_open <= i) next_open = text.find('<', i + 1);
      const size_t close = next_close;
      // A tag must close before another '<' opens. In "1 < 2 < 3 > 0" the first '<' at 2 sees the
      // next one at 6 before the '>' at 10, so it is plain text.
      if (close != std::string::npos && (next_open == std::string::npos || next_open > close)) {
        const std::string_view tag(text.data() + i + 1, close - i - 1);
        if (tag == "noparse") {
          // Shown as it is up to the closing tag (or the end).
          size_t end = text.find(kNoParseEnd, close + 1);
          if (end == std::string::npos) end = text.size();
          pending.append(text, close + 1, end - close - 1);
          i = std::min(text.size(), end + kNoParseEnd.size());
          continue;
        }
        // What came before goes out in the style before the tag; a tag that is not read then
        // joins it as text of the same style.
        Append(runs, st, pending);
        pending.clear();
        if (ApplyTag(std::string(tag), st, next_link)) {
          i = close + 1;
          continue;
        }
      }
    }
    pending += text[i];
    ++i;
  }
  Append(runs, st, pending);
  return runs;
}

std::string Escape(const std::string& text) {
  // Inside <noparse> only its own closing tag is read: that one is split across two spans.
  constexpr std::string_view kEnd = "</noparse>";
  std::string out = "<noparse>";
  size_t start = 0;
  for (size_t at = text.find(kEnd); at != std::string::npos; at = text.find(kEnd, start)) {
    out.append(text, start, at - start);
    // The first half shows as text, the whole closing tag in the middle ends the span, the '>'
    // left over shows outside it, and a new span opens; the reader sees the closing tag once.
    out += "</noparse</noparse>><noparse>";
    start = at + kEnd.size();
  }
  out.append(text, start, std::string::npos);
  return out + "</noparse>";
}

std::string StripTags(const std::string& text) {
  std::string out;
  for (auto& r : Parse(text)) out += r.text;
  return out;
}

}  // namespace RichText

// ---- Measuring ----

namespace {

// Counts the bytes that do not have the form 10xxxxxx, which UTF-8 uses only to continue a
// character, so a two-byte letter counts 1.
int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Splits a string into its UTF-8 code points.
std::vector<std::string> SplitCodePoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 means 2 bytes, 0xE2 means 3 and 0xF0 means 4. A stray
    // continuation byte goes out alone.
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    len = std::min(len, s.size() - i);
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

// Without a renderer (tests, headless without a surface) text measures half its size per
// character and one size per line.
float MeasureWidth(const std::string& s, float size, bool bold, float scale) {
  if (s.empty()) return 0;
  if (Renderer* r = UiSystem::renderer()) {
    TextStyle st;
    // Measured in pixels and divided back to local units: size 24 at scale 2 is measured at 48,
    // and 100 pixels count as 50. FillKey keeps the scale above 0.
    st.size = size * scale;
    st.bold = bold;
    st.wrap = false;
    // The renderer drops the spaces that end a line; the spaces after a word count here.
    size_t last = s.find_last_not_of(' ');
    size_t trailing = last == std::string::npos ? s.size() : s.size() - last - 1;
    float w = last == std::string::npos ? 0 : r->MeasureText(s.substr(0, last + 1), st, 0).x;
    if (trailing > 0) w += static_cast<float>(trailing) * r->MeasureText(" ", st, 0).x;
    return w / scale;
  }
  // Counts characters, not bytes: "Hello" at size 24 is 0.5 * 24 * 5 = 60 wide.
  return 0.5f * size * static_cast<float>(CodePoints(s));
}

float MeasureLineHeight(float size, float scale) {
  if (Renderer* r = UiSystem::renderer()) {
    TextStyle st;
    st.size = size * scale;
    st.wrap = false;
    float h = r->MeasureText("Hg", st, 0).y / scale;
    if (h > 0) return h;
  }
  return size;
}

std::string TrimRight(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

// ---- Text ----

void Text::FillKey(Key& k) const {
  // A new setting that affects line breaks or sizes needs a field in Key, or GetLayout keeps
  // returning the old layout. The label's own colour is left out because Draw applies it.
  k.text = text;
  k.fontSize = fontSize;
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  k.width = r.width;
  k.height = r.height;
  k.lineSpacing = lineSpacing;
  k.minSize = resizeTextMinSize;
  k.maxSize = resizeTextMaxSize;
  Canvas* c = canvas();
  k.scale = c ? c->scaleFactor() : 1.f;
  if (k.scale <= 0) k.scale = 1;
  k.bold = bold;
  k.rich = richText;
  k.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  k.truncate = verticalOverflow == VerticalWrapMode::Truncate;
  k.bestFit = resizeTextForBestFit;
  k.alignment = alignment;
  k.renderer = UiSystem::renderer();
}

// Breaks the runs into pieces, repeats that for smaller sizes if best fit asks, then turns the
// lines into boxes. Settings come through the key, so the preferred sizes can ask for a layout the
// label does not have.
Text::Layout Text::Build(const Key& key) const {
  std::vector<TextRun> runs;
  if (key.rich) {
    runs = RichText::Parse(key.text);
  } else if (!key.text.empty()) {
    runs.push_back(TextRun{key.text});
  }

  struct Placed {
    std::string text;
    int run;
    float x, width, trimmed;
    int line;
  };

  auto place_at = [&](float size, std::vector<Placed>& placed, int& lines) {
    placed.clear();
    lines = 0;
    float x = 0;
    int line = 0;
    bool any = false;
    for (size_t ri = 0; ri < runs.size(); ++ri) {
      const TextRun& run = runs[ri];
      bool b = run.bold || key.bold;
      const std::string& s = run.text;
      size_t i = 0;
      while (i < s.size()) {
        any = true;
        if (s[i] == '\n') {
          ++line;
          x = 0;
          ++i;
          continue;
        }
        // A token is a word with the spaces after it, taken within one run, so a line may also
        // break where the style changes inside a word.
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\n') ++j;
        while (j < s.size() && s[j] == ' ') ++j;
        std::string token = s.substr(i, j - i);
        i = j;
        std::string trimmed = TrimRight(token);
        float w = MeasureWidth(token, size, b, key.scale);
        float wt = trimmed.size() == token.size() ? w : MeasureWidth(trimmed, size, b, key.scale);
        const float eps = 0.01f;
        // Spaces at the end may hang over the edge: with width 100, x at 60 and a word of 38 that
        // is 50 with its spaces, 98 fits and x moves to 110, so the next word wraps. The x > 0
        // test keeps a first word from leaving an empty line above it.
        if (key.wrap && x > 0 && x + wt > key.width + eps) {
          ++line;
          x = 0;
        }
        if (key.wrap && wt > key.width + eps && x == 0) {
          // A word longer than the line breaks between characters.
          std::string chunk;
          for (auto& cp : SplitCodePoints(token)) {
            std::string next = chunk + cp;
            // The test for an empty chunk gives a line at least one character, so a width of 0
            // makes one character per line and no empty pieces.
            if (!chunk.empty() && MeasureWidth(TrimRight(next), size, b, key.scale) > key.width + eps) {
              float cw = MeasureWidth(chunk, size, b, key.scale);
              placed.push_back({chunk, static_cast<int>(ri), 0, cw, cw, line});
              ++line;
              chunk = cp;
            } else {
              chunk = next;
            }
          }
          float cw = MeasureWidth(chunk, size, b, key.scale);
          float ct = MeasureWidth(TrimRight(chunk), size, b, key.scale);
          placed.push_back({chunk, static_cast<int>(ri), 0, cw, ct, line});
          x = cw;
          continue;
        }
        placed.push_back({token, static_cast<int>(ri), x, w, wt, line});
        x += w;
      }
    }
    // Empty text has 0 lines, while a letter followed by a line break has 2, since the break opens
    // a line even with nothing on it.
    lines = any ? line + 1 : 0;
  };

  std::vector<Placed> placed;
  int lines = 0;
  float size = key.fontSize;
  float line_height = 0;
  if (key.bestFit) {
    float hi = std::max(key.maxSize, key.minSize), lo = std::min(key.maxSize, key.minSize);
    // Tries whole sizes from the largest down and stops at the first that fits both ways: 40, 39
    // and so on to 10 by default. With wrapping on, place_at splits a long word, so it shrinks the
    // text only through the lines it adds.
    for (size = std::floor(hi); size >= lo; size -= 1) {
      place_at(size, placed, lines);
      line_height = MeasureLineHeight(size, key.scale) * key.lineSpacing;
      float widest = 0;
      for (auto& p : placed) widest = std::max(widest, p.x + p.trimmed);
      if (lines * line_height <= key.height + 0.01f && widest <= key.width + 0.01f) break;
    }
    if (size < lo) size = lo;
  }
  // Needed after best fit too: when no size fitted, the size was just raised back to the lower
  // limit.
  place_at(size, placed, lines);
  line_height = MeasureLineHeight(size, key.scale) * key.lineSpacing;

  Layout out;
  out.runs = runs;
  out.fontSize = size;
  out.lineHeight = line_height;
  out.lineCount = lines;
  std::vector<float> line_width(static_cast<size_t>(lines), 0.f);
  // Trailing spaces are left out, so they do not shift centred or right-aligned lines.
  for (auto& p : placed) line_width[p.line] = std::max(line_width[p.line], p.x + p.trimmed);
  float widest = 0;
  for (float w : line_width) widest = std::max(widest, w);
  out.size = {widest, lines * line_height};

  int shown = lines;
  if (key.truncate) {
    // Only whole lines count: a height of 60 with lines of 25 shows 2, as a third would need 75.
    shown = 0;
    while (shown < lines && (shown + 1) * line_height <= key.height + 0.01f) ++shown;
  }
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  // y grows upwards, and the free height is shared out around the shown lines: in a rect from 0 to
  // 100, two lines of 25 with a share of 0.5 start at 100 - 50 * 0.5 = 75, so their boxes begin at
  // 50 and 25.
  float top = r.y + r.height - (r.height - shown * line_height) * AnchorFromTop(key.alignment);
  float h_share = AnchorHorizontal(key.alignment);
  for (auto& p : placed) {
    if (p.line >= shown) continue;
    float left = r.x + (r.width - line_width[p.line]) * h_share;
    Rect box{left + p.x, top - (p.line + 1) * line_height, p.width, line_height};
    // Merge with the previous piece of the same run on the same line.
    if (!out.pieces.empty()) {
      Piece& last = out.pieces.back();
      // Piece widths include trailing spaces, so neighbouring words touch and a run's words on one
      // line become one piece and one draw call.
      if (last.run == p.run && last.line == p.line && std::fabs(last.box.x + last.box.width - box.x) < 0.01f) {
        last.text += p.text;
        last.box.width += box.width;
        continue;
      }
    }
    out.pieces.push_back({p.text, p.run, box, p.line});
  }
  return out;
}

// The reference is to the cached layout, which a later call overwrites once an input has changed,
// so read it before changing the label.
const Text::Layout& Text::GetLayout() {
  Key& k = ScratchKey();
  if (!key_ || !(*key_ == k)) {
    layout_ = Build(k);
    key_ = k;
  }
  return layout_;
}

float Text::preferredWidth() {
  Key& k = ScratchKey();
  // Measures unwrapped lines at the plain font size. The rect's width and height play no part
  // then, so they get constants and resizing the rect does not force a new Build.
  k.wrap = false;
  k.truncate = false;
  k.bestFit = false;
  k.height = 1e9f;
  k.width = 0;
  if (!pref_width_key_ || !(*pref_width_key_ == k)) {
    pref_width_ = Build(k).size.x;
    pref_width_key_ = k;
  }
  return pref_width_;
}

float Text::preferredHeight() {
  Key& k = ScratchKey();
  // Wrapping and the real width stay in the key because the height follows from them, so the width
  // has to be settled before this is asked.
  k.truncate = false;
  k.bestFit = false;
  k.height = 1e9f;
  if (!pref_height_key_ || !(*pref_height_key_ == k)) {
    pref_height_ = Build(k).size.y;
    pref_height_key_ = k;
  }
  return pref_height_;
}

LayoutSizes Text::GetLayoutSizes(int axis) const {
  auto* self = const_cast<Text*>(this);
  LayoutSizes s;
  s.min = 0;
  s.preferred = axis == 0 ? self->preferredWidth() : self->preferredHeight();
  return s;
}

int Text::FindLinkIndexAt(Vec2 screen) {
  RectTransform* rt = rectTransform();
  if (!rt) return -1;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screen, &local)) return -1;
  const Layout& l = GetLayout();
  // Pieces hold only shown text, so a link on a cut-off line is never hit.
  for (auto& p : l.pieces) {
    const TextRun& run = l.runs[p.run];
    if (run.linkIndex >= 0 && p.box.Contains(local)) return run.linkIndex;
  }
  return -1;
}

std::string Text::FindLinkAt(Vec2 screen) {
  int index = FindLinkIndexAt(screen);
  if (index < 0) return "";
  // A link whose text changes style spans several runs with the same index; the first one gives
  // the id.
  for (auto& run : GetLayout().runs)
    if (run.linkIndex == index) return run.link;
  return "";
}

Vec2 Text::EndOfTextLocal() {
  const Layout& l = GetLayout();
  if (!l.pieces.empty()) {
    const Piece& p = l.pieces.back();
    return {p.box.x + p.box.width, p.box.y};
  }
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  float line = l.lineHeight > 0 ? l.lineHeight : fontSize;
  float top = r.y + r.height - (r.height - line) * AnchorFromTop(alignment);
  return {r.x + r.width * AnchorHorizontal(alignment), top - line};
}

void Text::Draw(Renderer& renderer, float group_alpha) {
  const Layout& l = GetLayout();
  if (l.pieces.empty()) return;
  float px = l.fontSize * std::fabs(ScreenScale().y);
  if (px <= 0) return;
  for (auto& p : l.pieces) {
    const TextRun& run = l.runs[p.run];
    Color base = color;
    // A colour tag replaces the label's red, green and blue, but the alphas multiply, so fading
    // the label fades tagged text too: an opaque tag on a label of 0.5 in a group of 0.5 draws at
    // 0.25.
    if (run.color) base = {run.color->r, run.color->g, run.color->b, run.color->a * color.a};
    Color c{base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a * group_alpha};
    if (c.a <= 0) continue;
    Vec2 a = LocalToScreen({p.box.x, p.box.y});
    Vec2 b = LocalToScreen({p.box.x + p.box.width + l.fontSize, p.box.y + p.box.height});
    TextStyle st;
    st.size = px;
    st.color = c;
    st.align = TextAlign::Left;
    st.valign = TextVAlign::Top;
    st.bold = run.bold || bold;
    st.wrap = false;
    // The corners may swap sides on the way to the screen, so the rect takes the smaller
    // coordinates and absolute sizes.
    renderer.DrawText(p.text, {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)}, st);
  }
}

}  // namespace pf
