/*
 * Checks rich text from markup to drawing: how tags become styled runs, how runs are wrapped and
 * placed, which link lies under a point, and what reaches the renderer. The RichText tests call
 * the parser directly and compare its runs in a short written form. The TextTest cases build Text
 * components and read lines, boxes and links from the layout, which follows changes to the
 * component without a frame being run. Their expected numbers rest on a character being half the
 * font size wide; only the last test measures with real fonts.
 */
#include "support/mutated_inputs.h"
#include "ui_test_util.h"

namespace {

using uitest::RecordingRenderer;
using uitest::UiTest;

// A run written as text|#rrggbb|b|link (empty fields for none).
std::string Describe(const pf::TextRun& r) {
  std::string color;
  // A run without a colour of its own gives an empty field, which keeps it apart from one that is
  // explicitly white.
  if (r.color) {
    char buf[16];
    // Adding 0.5 before the cast rounds to the nearest step, so a component stored as slightly
    // less than 120 / 255 still prints as 78 and not 77.
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(r.color->r * 255 + 0.5f),
                  static_cast<int>(r.color->g * 255 + 0.5f), static_cast<int>(r.color->b * 255 + 0.5f));
    color = buf;
  }
  return r.text + "|" + color + "|" + (r.bold ? "b" : "") + "|" + r.link;
}

TEST(RichText, ParsesTagsIntoRunsAndShowsWhatItCannotReadAsText) {
  struct Case {
    const char* input;
    std::vector<std::string> runs;
  };
  // A run ends where the style changes, not at each tag: the text inside noparse and the "y" after
  // it share a style and come out as one run. Empty input gives no run at all. In "<<b>" the first
  // bracket stays text because the second one opens the real tag.
  const Case cases[] = {
      {"plain", {"plain|||"}},
      {"", {}},
      {"a <b>bold</b> c", {"a |||", "bold||b|", " c|||"}},
      {"<color=#FF0000>red</color>!", {"red|#ff0000||", "!|||"}},
      {"<color=\"#0f0\">g<b>gb</b></color>", {"g|#00ff00||", "gb|#00ff00|b|"}},
      {"<color=white>w</color>", {"w|#ffffff||"}},
      {"Read <link=\"terms\">the terms</link>.", {"Read |||", "the terms|||terms", ".|||"}},
      {"<link=shop><b>Buy</b></link>", {"Buy||b|shop"}},
      {"<b>never closed", {"never closed||b|"}},
      // Malformed or unknown tags stay as they are.
      {"1 < 2 > 0", {"1 < 2 > 0|||"}},
      {"<color=#zzz>x</color>", {"<color=#zzz>x</color>|||"}},
      {"</b>stray", {"</b>stray|||"}},
      {"a<b", {"a<b|||"}},
      {"<size=40>big</size>", {"<size=40>big</size>|||"}},
      {"<<b>x</b>", {"<|||", "x||b|"}},
      {"<>", {"<>|||"}},
      {"<noparse><b>x</b></noparse>y", {"<b>x</b>y|||"}},
      {"<b><noparse></b></noparse></b>", {"</b>||b|"}},
      {"<noparse><color=red>", {"<color=red>|||"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> got;
    for (auto& r : pf::RichText::Parse(c.input)) got.push_back(Describe(r));
    EXPECT_EQ(got, c.runs);
  }
  EXPECT_EQ(pf::RichText::StripTags("<b>Hi</b> <color=red>you</color>"), "Hi you");
}

TEST(RichText, EscapedTextShowsExactlyAsGivenAmongOurTags) {
  // Several samples hold a whole or partial closing noparse tag. If escaping only wrapped the text
  // in noparse, such a tag would end the wrapping early and the rest would be read as markup.
  const std::string outside[] = {"Mira", "<b>Mira</b>", "a < b > c", "<color=red>Hi", "</b>", "<noparse>",
                                 "</noparse><b>x", "</noparse></noparse>", "</noparse", "<"};
  for (const std::string& s : outside) {
    SCOPED_TRACE(s);
    const auto runs = pf::RichText::Parse("<b>" + pf::RichText::Escape(s) + "</b>!");
    // Exactly two runs means that the sample stayed in one piece and that the closing bold tag
    // after it still took effect.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Describe(runs[0]), s + "||b|");
    EXPECT_EQ(runs[1].text, "!");
    EXPECT_EQ(pf::RichText::StripTags(pf::RichText::Escape(s)), s);
  }
  // Tested apart from the loop, since an empty sample leaves no bold run and the count of two
  // would not hold.
  EXPECT_TRUE(pf::RichText::Parse(pf::RichText::Escape("")).empty());
}

TEST(RichText, ThousandsOfUnclosedTagsParseToTheirRuns) {
  // Each of these once took time in step with the square of its length; the benchmark
  // BM_RichTextUnclosedTags shows the growth is now linear.
  std::string colors, opens;
  // All 8000 tags stay open at once, yet they hold no text between them, so only the final "x"
  // makes a run.
  for (int i = 0; i < 8000; ++i) colors += "<color=red>";
  opens.assign(8000, '<');
  auto runs = pf::RichText::Parse(colors + "x");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Describe(runs[0]), "x|#ff0000||");
  // Of the 8001 opening brackets only the last starts a tag; the 8000 before it must come back as
  // one run of text.
  runs = pf::RichText::Parse(opens + "<b>y");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, opens);
  EXPECT_EQ(Describe(runs[1]), "y||b|");
}

TEST(RichText, MutatedTextsParseAndEscapedOnesComeBackWhole) {
  const std::vector<std::string> seeds = {"<b>Hi</b> <color=#ff0000>you</color>", "<link=\"a\">x</link> < 3",
                                          "<noparse><b></noparse>", "plain"};
  for (const std::string& text : MutatedInputs(seeds, 3000)) {
    size_t shown = 0;
    for (const auto& run : pf::RichText::Parse(text)) shown += run.text.size();
    // Parsing may drop tags but never adds characters, so the shown text cannot be longer than the
    // input, however broken the markup is.
    EXPECT_LE(shown, text.size()) << text;
    EXPECT_EQ(pf::RichText::StripTags(pf::RichText::Escape(text)), text);
  }
}

TEST(RichText, HtmlColours) {
  pf::Color c;
  ASSERT_TRUE(pf::ParseHtmlColor("#FFC878", &c));
  EXPECT_EQ(c, pf::Color::FromRgba8(255, 200, 120));
  // Short forms double each digit, the fourth being alpha: "8" becomes 0x88. Names are matched
  // without regard to case, as "Yellow" shows.
  ASSERT_TRUE(pf::ParseHtmlColor("#abc8", &c));
  EXPECT_EQ(c, pf::Color::FromRgba8(0xaa, 0xbb, 0xcc, 0x88));
  ASSERT_TRUE(pf::ParseHtmlColor("Yellow", &c));
  EXPECT_EQ(c, pf::Color::FromRgba8(255, 255, 0));
  for (const char* bad : {"#12345", "#ggg", "", "#", "notacolour"}) EXPECT_FALSE(pf::ParseHtmlColor(bad, &c)) << bad;
}

class TextTest : public UiTest {
 protected:
  // Text of size 20 (10 units a character) in a box from the canvas's lower-left corner.
  pf::Text* MakeText(const std::string& s, pf::Vec2 size, pf::TextAnchor align = pf::TextAnchor::UpperLeft) {
    // Made on the first call and shared by later ones. The boxes of several texts then overlap at
    // the origin, which does not matter to their layouts.
    if (!canvas) canvas = MakeCanvas();
    auto* t = Box(canvas, "text", {0, 0}, size)->AddComponent<pf::Text>();
    t->fontSize = 20;
    t->text = s;
    t->alignment = align;
    return t;
  }
  std::vector<std::string> Lines(pf::Text* t) {
    std::vector<std::string> lines;
    for (auto& p : t->GetLayout().pieces) {
      // Styled text has several pieces on a line, so they are joined by line number in layout
      // order. A line number without pieces before the last one stays as an empty string.
      if (p.line >= static_cast<int>(lines.size())) lines.resize(p.line + 1);
      lines[p.line] += p.text;
    }
    return lines;
  }
  pf::GameObject* canvas = nullptr;
};

TEST_F(TextTest, WithRichTextOffTagsShowAsTheyAre) {
  auto* t = MakeText("<b>Mira</b>", {400, 100});
  t->richText = false;
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"<b>Mira</b>"}));
  ASSERT_EQ(t->GetLayout().runs.size(), 1u);
  EXPECT_FALSE(t->GetLayout().runs[0].bold);
}

TEST_F(TextTest, WrapsAlignsTruncatesAndBreaksLongWords) {
  auto* t = MakeText("aaaa bbbb cccc", {100, 100}, pf::TextAnchor::MiddleCenter);
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"aaaa bbbb ", "cccc"}));
  // Two lines of 20 centred in 100: the block's top at 70; the first line (90 wide) starts at 5.
  const auto& first = t->GetLayout().pieces.front();
  // The box is 100 wide because it includes the trailing space, but centring leaves that space
  // out: (100 - 90) / 2 = 5.
  EXPECT_EQ(first.box, (pf::Rect{5, 50, 100, 20}));
  EXPECT_EQ(t->GetLayout().pieces.back().box, (pf::Rect{30, 30, 40, 20}));

  RT(t->gameObject())->SetSizeDelta({100, 30});
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"aaaa bbbb "}));  // the second line no longer fits
  // Each overflow mode lifts the limit on one axis: the first brings back the line that did not
  // fit, the second stops wrapping and leaves one line of 140 units in a box of 100.
  t->verticalOverflow = pf::VerticalWrapMode::Overflow;
  EXPECT_EQ(Lines(t).size(), 2u);
  t->horizontalOverflow = pf::HorizontalWrapMode::Overflow;
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"aaaa bbbb cccc"}));

  auto* word = MakeText("abcdefghijkl", {50, 100});
  // A word with no space to break at is cut where the box is full: 50 / 10 = 5 letters a line,
  // with two left over.
  EXPECT_EQ(Lines(word), (std::vector<std::string>{"abcde", "fghij", "kl"}));
  auto* breaks = MakeText("one\ntwo", {500, 100});
  EXPECT_EQ(Lines(breaks), (std::vector<std::string>{"one", "two"}));
  // The preferred size is that of the text, not of the 500 x 100 box: three characters of 10 by
  // two lines of 20.
  EXPECT_EQ(breaks->preferredWidth(), 30);
  EXPECT_EQ(breaks->preferredHeight(), 40);
}

TEST_F(TextTest, BestFitShrinksUntilTheTextFits) {
  auto* t = MakeText("hello world", {100, 20});
  t->resizeTextForBestFit = true;
  t->resizeTextMaxSize = 40;
  t->resizeTextMinSize = 10;
  // Eleven characters take 5.5 times the font size: 99 units at 18, but 104.5 at 19, which is over
  // the 100 available. Wrapping at a larger size would need two lines, more than the height of 20.
  EXPECT_EQ(t->GetLayout().fontSize, 18);
  EXPECT_EQ(t->GetLayout().lineCount, 1);
}

TEST_F(TextTest, LinksAreFoundUnderScreenPoints) {
  auto* t = MakeText("Read <link=\"terms\">the terms</link> or <link=faq>help</link>", {600, 40});
  // One line at the top: "Read " 0..50, "the terms" 50..140, " or " 140..180, "help" 180..220.
  EXPECT_EQ(t->FindLinkAt({70, 30}), "terms");
  EXPECT_EQ(t->FindLinkAt({135, 25}), "terms");
  EXPECT_EQ(t->FindLinkAt({200, 30}), "faq");
  // Links are numbered from zero in text order, so "faq" is 1.
  EXPECT_EQ(t->FindLinkIndexAt({200, 30}), 1);
  EXPECT_EQ(t->FindLinkAt({20, 30}), "");   // plain text
  EXPECT_EQ(t->FindLinkAt({160, 30}), "");  // between the links
  EXPECT_EQ(t->FindLinkAt({70, 5}), "");    // below the line
  // Moving the label moves its links.
  t->transform().SetLocalPosition(t->transform().localPosition() + pf::Vec3{0, 100, 0});
  EXPECT_EQ(t->FindLinkAt({70, 130}), "terms");
}

TEST_F(TextTest, DrawsEachStyledRunInScreenPixels) {
  RecordingRenderer renderer;
  pf::SetCurrentRenderer(&renderer);
  pf::DrawPasses::Attach(runner.engine());
  pf::UiSystem::SetScreenSize({540, 960});  // half scale
  auto* t = MakeText("<color=#FF0000>red</color> and <b>bold</b>", {600, 40});
  t->color = pf::Color{1, 1, 1, 0.5f};
  runner.Step();
  auto texts = renderer.Of("text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "red");
  // The tag supplies the red and the label's own colour the half alpha, so fading a label also
  // fades its coloured parts.
  EXPECT_EQ(texts[0].color, (pf::Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(texts[1].text, " and ");
  EXPECT_EQ(texts[2].text, "bold");
  EXPECT_TRUE(texts[2].bold);
  EXPECT_FALSE(texts[1].bold);
  EXPECT_EQ(texts[0].size, 10);
  // "red" is 30 canvas units wide: " and " starts 15 screen pixels in, on the top line.
  EXPECT_EQ(texts[1].rect.x, 15);
  // The box is 40 units high, or 20 pixels at half scale, and the line touches its top.
  EXPECT_EQ(texts[1].rect.y + texts[1].rect.height, 20);
}

TEST_F(TextTest, WordSpacesCountWithTheRealFonts) {
  auto renderer = pf::CreateOffscreenRenderer(108, 192);
  ASSERT_NE(renderer, nullptr);
  pf::SetCurrentRenderer(renderer.get());
  // Set explicitly to the reference size, so the canvas scale is 1 and the font size of 20 matches
  // the one measured below, although the renderer itself is only 108 x 192.
  pf::UiSystem::SetScreenSize({1080, 1920});
  const std::string s = "You will lose one life.";
  auto* t = MakeText(s, {1000, 40}, pf::TextAnchor::MiddleCenter);
  pf::TextStyle st;
  st.size = 20;
  float whole = renderer->MeasureText(s, st, 0).x;
  // Laid out word by word, the line is as wide as the whole text, so centring puts it mid-box.
  EXPECT_NEAR(t->GetLayout().size.x, whole, 4);
  // Centring halves an error in the width, so the tolerance is half of the 4 allowed above.
  EXPECT_NEAR(t->GetLayout().pieces.front().box.x, (1000 - whole) / 2, 2);
  // The current renderer is a plain global pointer, so it is cleared before the local renderer is
  // destroyed on return.
  pf::SetCurrentRenderer(nullptr);
}

}  // namespace
