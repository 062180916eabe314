/*
 * Drives buttons, toggles, sliders, text fields, dropdowns and scroll views with simulated input
 * and checks both their look and the callbacks they fire. Tests build controls on the canvas made
 * in SetUp, hook callbacks that write to local logs, then queue input and step the runner. Queued
 * input needs a step before its effect can be asserted, while setters such as SetValue show at
 * once. The scroll tests extend the same fixture with a view whose content is twice its height.
 */
#include "platform/core/input.h"
#include "ui_test_util.h"

namespace {

using uitest::UiTest;

class ControlsTest : public UiTest {
 protected:
  // The base SetUp has to come first, and ScrollTest::SetUp calls this one in turn, so a canvas
  // exists before a derived fixture builds on it.
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
  }
  // Steps two frames after the tap, so callers can assert on the outcome right away.
  void Tap(pf::Vec2 p) {
    runner.Tap(p);
    runner.Step(2);
  }
  pf::GameObject* canvas = nullptr;
};

TEST_F(ControlsTest, ButtonClicksWhenInteractableAndShowsItsPressedLook) {
  auto* object = ImageBox(canvas, "button", {100, 100}, {200, 80});
  auto* button = object->AddComponent<pf::Button>();
  auto* image = object->GetComponent<pf::UIImage>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });

  // Press and release go into separate frames, so the held state can be seen before any click is
  // counted.
  runner.PointerDown({150, 120});
  runner.Step();
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(image->tint, button->colors.pressedColor);
  EXPECT_EQ(clicks, 0);
  runner.PointerUp({150, 120});
  runner.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPressed());
  // A quick tap still shows the pressed look for a moment.
  EXPECT_EQ(image->tint, button->colors.pressedColor);
  runner.StepSeconds(pf::Selectable::kMinPressedLookSeconds);
  EXPECT_EQ(image->tint, button->colors.normalColor);

  button->SetInteractable(false);
  Tap({150, 120});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(image->tint, button->colors.disabledColor);
  // Must be interactable again, or the press below would neither scale the button nor bring the
  // count to 2.
  button->SetInteractable(true);

  // The scale press look scales the button while held and gives the scale back.
  button->transition = pf::Selectable::Transition::Scale;
  button->pressedScale = 0.8f;
  // Starting from 1.5 instead of 1 shows that the press multiplies the scale, 1.5 * 0.8 = 1.2, and
  // that the release restores the old scale and not plain 1.
  object->transform().SetLocalScale({1.5f, 1.5f, 1});
  runner.PointerDown({150, 120});
  runner.Step();
  EXPECT_FLOAT_EQ(object->transform().localScale().x, 1.2f);
  // Holding for the minimum time lets the look end in the frame after the release. A shorter press
  // would still be scaled there, like the quick tap above.
  runner.StepSeconds(pf::Selectable::kMinPressedLookSeconds);
  runner.PointerUp({150, 120});
  runner.Step();
  EXPECT_FLOAT_EQ(object->transform().localScale().x, 1.5f);
  EXPECT_EQ(clicks, 2);

  // Right clicks do not press buttons.
  pf::Input::InjectPointerDown({150, 120}, 1);
  pf::Input::InjectPointerUp({150, 120}, 1);
  runner.Step(2);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, TogglesInAGroupKeepExactlyOneOn) {
  auto* group = Box(canvas, "group", {0, 0}, {10, 10})->AddComponent<pf::ToggleGroup>();
  std::vector<pf::Toggle*> toggles;
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    // The toggles start at x = 0, 100 and 200 and are 80 wide, so the taps at {210, 510} land on
    // the third one.
    auto* o = ImageBox(canvas, "t" + std::to_string(i), {i * 100.f, 500}, {80, 80});
    auto* t = o->AddComponent<pf::Toggle>();
    t->graphic = ImageBox(o, "check", {10, 10}, {20, 20})->GetComponent<pf::UIImage>();
    t->SetGroup(group);
    // The index is captured by value because the loop variable is gone when the callback runs.
    // Entries read "2+" for on and "2-" for off.
    t->onValueChanged.Add([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  runner.Step();
  // The group starts with one toggle on.
  EXPECT_TRUE(toggles[0]->isOn());
  EXPECT_EQ(log, (std::vector<std::string>{"0+"}));

  log.clear();
  Tap({210, 510});
  // The old toggle reports off before the new one reports on, and a listener may rely on that
  // order.
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
  EXPECT_EQ(group->ActiveToggles(), (std::vector<pf::Toggle*>{toggles[2]}));
  EXPECT_EQ(toggles[2]->graphic->tint.a, 1);
  EXPECT_EQ(toggles[0]->graphic->tint.a, 0);

  // Tapping the one that is on keeps it on and says nothing.
  log.clear();
  Tap({210, 510});
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_TRUE(log.empty());

  // Lifts the rule that one toggle stays on, so the same tap that did nothing above now switches
  // it off.
  group->allowSwitchOff = true;
  Tap({210, 510});
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_EQ(log, (std::vector<std::string>{"2-"}));
}

TEST_F(ControlsTest, SliderFollowsPressesAndDragsWithinItsRange) {
  auto* object = ImageBox(canvas, "slider", {100, 100}, {200, 20});
  auto* slider = object->AddComponent<pf::Slider>();
  auto* fill = pf::CreateUIObject("Fill", object)->GetComponent<pf::RectTransform>();
  fill->Stretch();
  auto* area = pf::CreateUIObject("Handle Slide Area", object);
  RT(area)->Stretch();
  auto* handle = pf::CreateUIObject("Handle", area)->GetComponent<pf::RectTransform>();
  handle->SetSizeDelta({20, 0});
  slider->fillRect = fill;
  slider->handleRect = handle;
  std::vector<float> values;
  slider->onValueChanged.Add([&](float v) { values.push_back(v); });

  // The slider is 200 wide from x = 100, so x = 150 gives (150 - 100) / 200 = 0.25 and x = 250
  // gives 0.75.
  runner.PointerDown({150, 110});
  runner.Step();
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  runner.PointerMove({250, 110});
  runner.Step();
  runner.PointerMove({400, 110});  // past the end
  // The release shares a frame with the last move, and x = 400 would be 1.5 of the way. The slider
  // still reports once, clamped to 1.
  runner.PointerUp({400, 110});
  runner.Step();
  EXPECT_EQ(values, (std::vector<float>{0.25f, 0.75f, 1.f}));
  EXPECT_EQ(fill->anchorMax().x, 1);
  EXPECT_EQ(handle->anchorMin().x, 1);

  slider->SetMaxValue(10);
  slider->SetWholeNumbers(true);
  // 7.4 rounds to 7, and the fill's right anchor follows the share of the range, 7 / 10 = 0.7. The
  // -3 below is clamped to the minimum, 0.
  slider->SetValue(7.4f);
  EXPECT_EQ(slider->value(), 7);
  EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.7f);
  slider->SetValue(-3);
  EXPECT_EQ(slider->value(), 0);
  // The setters above may have logged values too, so the log is emptied before checking that the
  // silent setter adds none.
  values.clear();
  slider->SetValueWithoutNotify(5);
  EXPECT_TRUE(values.empty());
  Tap({262, 110});  // 0.81 of the way: 8.1 rounds to 8
  EXPECT_EQ(slider->value(), 8);
}

TEST_F(ControlsTest, InputFieldTakesTypedTextWithinItsLimitAndType) {
  auto* object = ImageBox(canvas, "field", {0, 0}, {400, 60});
  auto* field = object->AddComponent<pf::InputField>();
  auto* label = pf::CreateUIObject("Text", object)->AddComponent<pf::Text>();
  RT(label->gameObject())->Stretch();
  auto* hint = pf::CreateUIObject("Placeholder", object)->AddComponent<pf::Text>();
  hint->text = "Your name";
  field->textComponent = label;
  field->placeholder = hint;
  field->characterLimit = 5;
  std::vector<std::string> changes, ends;
  field->onValueChanged.Add([&](const std::string& s) { changes.push_back(s); });
  field->onEndEdit.Add([&](const std::string& s) { ends.push_back(s); });
  runner.Step();
  EXPECT_TRUE(hint->enabled());

  pf::Input::InjectText("ignored");  // not focused yet
  runner.Step();
  Tap({100, 30});
  EXPECT_TRUE(field->isFocused());
  // The text typed before the focus is dropped, not kept for later.
  EXPECT_EQ(field->text(), "");
  // The limit counts characters, not bytes: "héllo" is five characters but six bytes in UTF-8. The
  // rest of the string is cut off, and the accepted part arrives as a single change.
  pf::Input::InjectText("héllo world");
  runner.Step();
  EXPECT_EQ(field->text(), "héllo");
  EXPECT_EQ(label->text, "héllo");
  EXPECT_FALSE(hint->enabled());
  // Each Backspace gets its own frames, so each one logs its own change. Four of them take the
  // five characters down to "h".
  runner.Key(pf::KeyCode::Backspace);
  runner.Step(2);
  runner.Key(pf::KeyCode::Backspace);
  runner.Step(2);
  runner.Key(pf::KeyCode::Backspace);
  runner.Step(2);
  runner.Key(pf::KeyCode::Backspace);
  runner.Step(2);
  EXPECT_EQ(field->text(), "h");  // the two-byte é went as one character
  runner.Key(pf::KeyCode::Return);
  runner.Step(2);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"h"}));
  EXPECT_EQ(changes, (std::vector<std::string>{"héllo", "héll", "hél", "hé", "h"}));

  // Numbers only; a press elsewhere ends the edit.
  field->contentType = pf::InputField::ContentType::IntegerNumber;
  // Clears the "h" left from the first part, which would otherwise stay in front of the number.
  field->SetText("");
  Tap({100, 30});
  // Only a leading minus and digits get in: the letter, the second minus and the dot are dropped,
  // which leaves "-123", within the limit of 5.
  pf::Input::InjectText("-1a2-3.");
  runner.Step();
  EXPECT_EQ(field->text(), "-123");
  Tap({900, 900});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.back(), "-123");

  // Passwords show as stars.
  field->contentType = pf::InputField::ContentType::Password;
  field->SetText("abc");
  EXPECT_EQ(label->text, "***");
}

TEST_F(ControlsTest, DropdownOpensAListAndPicksAnOption) {
  auto* object = ImageBox(canvas, "dropdown", {100, 1000}, {300, 60});
  auto* dropdown = object->AddComponent<pf::Dropdown>();
  auto* caption = pf::CreateUIObject("Label", object)->AddComponent<pf::Text>();
  dropdown->captionText = caption;
  dropdown->itemHeight = 50;
  dropdown->AddOptions({"Easy", "Normal", "Hard"});
  std::vector<int> picked;
  dropdown->onValueChanged.Add([&](int v) { picked.push_back(v); });
  // The first option shows without a callback, since the log below holds nothing but the later
  // pick.
  runner.Step();
  EXPECT_EQ(caption->text, "Easy");

  Tap({200, 1030});
  ASSERT_TRUE(dropdown->IsExpanded());
  ASSERT_EQ(dropdown->Items().size(), 3u);
  // The list hangs under the dropdown: the third item spans 850..900.
  pf::Rect third = RT(dropdown->Items()[2])->worldRect();
  EXPECT_EQ(third, (pf::Rect{100, 850, 300, 50}));
  // The dropdown's lower edge is at y = 1000, so the items span 950..1000, 900..950 and 850..900.
  // A press at 870 therefore picks index 2.
  Tap({200, 870});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "Hard");
  EXPECT_EQ(picked, (std::vector<int>{2}));
  EXPECT_EQ(pf::GameObject::Find("Canvas/Dropdown List"), nullptr);

  // A press outside the list closes it and changes nothing.
  Tap({200, 1030});
  ASSERT_TRUE(dropdown->IsExpanded());
  Tap({800, 200});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 2);
}

// Adds a 600 x 1000 view with content 2000 tall, which leaves 1000 units to scroll.
class ScrollTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    auto* view = ImageBox(canvas, "view", {0, 500}, {600, 1000});
    view->AddComponent<pf::Mask>();
    scroll = view->AddComponent<pf::ScrollRect>();
    content = pf::CreateUIObject("Content", view)->GetComponent<pf::RectTransform>();
    // Anchors and pivot sit at the top edge, so an anchored y of 0 means scrolled to the top, and
    // y grows to 1000 as the content moves up. The width stretches with the view.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 2000});
    scroll->content = content;
    scroll->horizontal = false;
    runner.Step();
  }
  // Presses at y, passes the drag threshold, then moves by dy over a few frames.
  void Drag(float y, float dy, int frames, bool release = true) {
    runner.PointerDown({300, y});
    runner.Step();
    // The 20 units only start the drag and do not scroll. Drag(700, 300, 5) ends at 1020 but moves
    // the content by 300.
    runner.PointerMove({300, y + 20});
    runner.Step();
    for (int i = 1; i <= frames; ++i) {
      runner.PointerMove({300, y + 20 + dy * i / frames});
      runner.Step();
    }
    // Without the release the pointer stays down, and the caller has to lift it at y + 20 + dy to
    // avoid adding another move.
    if (release) {
      runner.PointerUp({300, y + 20 + dy});
      runner.Step();
    }
  }
  pf::ScrollRect* scroll = nullptr;
  pf::RectTransform* content = nullptr;
};

TEST_F(ScrollTest, DraggingMovesTheContentAndItCoastsToRest) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  Drag(700, 300, 5, false);
  float released = content->anchoredPosition().y;
  EXPECT_NEAR(released, 300, 1e-3);
  EXPECT_GT(scroll->velocity().y, 0);
  runner.PointerUp({300, 1020});
  runner.Step(5);
  EXPECT_GT(content->anchoredPosition().y, released);  // inertia
  // Long enough for the coasting to stop fully: the velocity must be exactly zero, and the content
  // may not rest beyond its end at 1000.
  runner.Step(600);
  EXPECT_EQ(scroll->velocity(), pf::Vec2{});
  EXPECT_LE(content->anchoredPosition().y, 1000.01f);

  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(content->anchoredPosition().y, 1000, 0.01);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-5);
}

TEST_F(ScrollTest, PullingPastTheEndStretchesAndSpringsBackWithoutOvershoot) {
  // 100 units past the top of a 1000-unit view show as 1000 * (1 - 1 / 1.055).
  Drag(1300, -100, 1, false);
  EXPECT_NEAR(content->anchoredPosition().y, -52.13f, 0.01f);
  runner.PointerUp({300, 1220});
  runner.Step();
  float last = content->anchoredPosition().y;
  for (int i = 0; i < 120; ++i) {
    runner.Step();
    float y = content->anchoredPosition().y;
    // Each frame may only move the content up towards 0, apart from rounding noise, and never past
    // it. A spring that overshoots would break one of the two checks.
    EXPECT_GE(y, last - 1e-4f);
    EXPECT_LE(y, 0);
    last = y;
  }
  EXPECT_NEAR(last, 0, 0.01);
  EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(ScrollTest, WheelScrollsAndAButtonInsideLosesItsClickToADrag) {
  pf::Input::InjectScroll({0, -2});  // two notches down
  // The pointer has to be over the view, y 500..1500, for the wheel to reach it. Two notches give
  // 80 units, 40 each.
  runner.PointerMove({300, 1000});
  runner.Step();
  EXPECT_NEAR(content->anchoredPosition().y, 80, 1e-3);

  auto* row = ImageBox(content->gameObject(), "row", {0, 0}, {600, 200});
  // Pinned to the content's top left corner. With the content scrolled by 80 its top is at 1580,
  // so the row covers 1380..1580 and y = 1450 hits it.
  RT(row)->SetAnchors({0, 1}, {0, 1});
  RT(row)->SetPivot({0, 1});
  RT(row)->SetAnchoredPosition({0, 0});
  int clicks = 0;
  row->AddComponent<pf::Button>()->onClick.Add([&] { ++clicks; });
  runner.Step();
  Tap({300, 1450});
  EXPECT_EQ(clicks, 1);
  // The pointer is released at 1420, still over the row, so the click is lost to the drag and not
  // to leaving the button.
  Drag(1450, -50, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(row->GetComponent<pf::Button>()->isPressed());
}

}  // namespace
