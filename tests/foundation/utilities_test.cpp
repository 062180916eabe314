/*
 * Checks the foundation helpers: list and text conversions, removal and visiting of scene
 * children, conversion between screen, viewport, world and canvas coordinates, pointer raycasts,
 * and observer notification. The pure helpers run over tables of cases. The scene tests first
 * create a HeadlessRunner, then build objects and, where a result depends on a frame, call Step
 * before reading it. The canvas tests also set a screen size through a static call, so they put it
 * back at the end. The two observer tests change the list of observers from inside a notification.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/canvas_utils.h"
#include "foundation/extensions.h"
#include "foundation/subject.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace {

// The section runs from start up to but not including end, and insertion is an index into the list
// as it was before the cut. In {5, 0, 2} the cut leaves three letters, yet 5 still means the old
// end, so "a" and "b" go after "e".
TEST(UtilitiesTest, MoveSection) {
  const std::vector<char> abcde{'a', 'b', 'c', 'd', 'e'};
  struct Case {
    int insertion, start, end;
    std::vector<char> expected;
  };
  const Case cases[] = {
      {1, 3, 5, {'a', 'd', 'e', 'b', 'c'}},
      {5, 0, 2, {'c', 'd', 'e', 'a', 'b'}},
      {7, 0, 2, {'c', 'd', 'e'}},       // beyond the end: the section is dropped
      {1, 0, 3, {'a', 'b', 'c', 'd', 'e'}},  // inside the section: it stays there
      {2, 4, 4, {'a', 'b', 'c', 'd', 'e'}},  // empty section
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.insertion << "," << c.start << "," << c.end);
    EXPECT_EQ(Extensions::MoveSection(abcde, c.insertion, c.start, c.end), c.expected);
  }
  // Reversed bounds throw, while equal bounds, as in {2, 4, 4}, are a valid empty section.
  EXPECT_THROW(Extensions::MoveSection(abcde, 0, 3, 1), std::invalid_argument);
}

// Snake case puts "_" before a capital that is not the first character and lowers it, so "ABC"
// becomes "a_b_c". The other two conversions touch only the first character, which is why
// "already_snake_case" keeps its later words small.
TEST(UtilitiesTest, CaseConversions) {
  struct Case {
    const char* in;
    const char* snake;
    const char* capitalized;
    const char* lowerized;
  };
  // A text of one letter is left as it is by the snake conversion, hence "A" and not "a". Case
  // changes work on whole characters, not bytes: "Ä" takes two bytes in UTF-8 and still becomes
  // "ä". Letters without case, such as katakana, pass unchanged but still count as a character
  // before the next capital.
  const Case cases[] = {
      {"HelloWorld", "hello_world", "HelloWorld", "helloWorld"},
      {"ABC", "a_b_c", "ABC", "aBC"},
      {"helloWorld", "hello_world", "HelloWorld", "helloWorld"},
      {"A", "A", "A", "a"},
      {"SummerSaleImpression", "summer_sale_impression", "SummerSaleImpression", "summerSaleImpression"},
      {"already_snake_case", "already_snake_case", "Already_snake_case", "already_snake_case"},
      {"", "", "", ""},
      {"fox", "fox", "Fox", "fox"},
      {"ÄpfelÜber", "äpfel_über", "ÄpfelÜber", "äpfelÜber"},
      {"ñandú", "ñandú", "Ñandú", "ñandú"},
      {"キツネFox", "キツネ_fox", "キツネFox", "キツネFox"},
      {"\xff" "Ab", "\xff" "_ab", "\xff" "Ab", "\xff" "Ab"},  // a stray byte passes through
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StringExtensions::ToSnakeCase(c.in), c.snake);
    EXPECT_EQ(StringExtensions::ToCapitalizedCase(c.in), c.capitalized);
    EXPECT_EQ(StringExtensions::ToLowerizeCase(c.in), c.lowerized);
  }
}

// Removal through RemoveAllChildren takes effect only later in the frame, so code that counts
// children straight after the call still sees them. The immediate variant has emptied the parent
// by the time it returns.
TEST(UtilitiesTest, ChildRemovalDeferredAndImmediate) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  auto* deferred = pf::GameObject::Create("deferred");
  auto* immediate = pf::GameObject::Create("immediate");
  for (int i = 0; i < 5; ++i) {
    pf::GameObject::Create("d" + std::to_string(i), deferred);
    pf::GameObject::Create("i" + std::to_string(i), immediate);
  }
  // Counts the children from inside Update, because after Step the deferred removal is already
  // done and the delay could not be seen.
  struct Clearer : pf::Component {
    pf::GameObject* target = nullptr;
    // Starts at a count no object can have, so an Update that did not run cannot be mistaken for a
    // result.
    int countAfter = -1;
    void Update() override {
      TransformExtensions::RemoveAllChildren(target->transform());
      countAfter = target->ChildCount();
    }
  };
  auto* clearer = pf::GameObject::Create("clearer")->AddComponent<Clearer>();
  clearer->target = deferred;
  runner.Step();
  EXPECT_EQ(clearer->countAfter, 5);
  EXPECT_EQ(deferred->ChildCount(), 0);

  // No Step follows this call, so the zero below can come only from the call itself.
  TransformExtensions::RemoveAllChildrenImmediate(immediate->transform());
  EXPECT_EQ(immediate->ChildCount(), 0);

  auto* parent = pf::GameObject::Create("parent");
  for (int i = 0; i < 3; ++i) pf::GameObject::Create("c" + std::to_string(i), parent);
  std::vector<std::string> seen;
  // Children are visited in the order they were created, with an index that starts at 0.
  TransformExtensions::ActionOnAllChildren(parent->transform(), [&](pf::Transform& child, int index) {
    seen.push_back(child.gameObject()->Name() + "@" + std::to_string(index));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"c0@0", "c1@1", "c2@2"}));
  // Calling an empty std::function throws std::bad_function_call, so the helper has to accept one
  // without calling it for the three children.
  TransformExtensions::ActionOnAllChildren(parent->transform(), std::function<void(pf::Transform&)>{});
  // There is no Canvas in this scene, and the lookup from a child still answers with its parent's
  // transform.
  EXPECT_EQ(&CanvasUtils::GetCanvasTransform(parent->GetChild(1)->transform()), &parent->transform());
}

TEST(UtilitiesTest, CanvasConversions) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  EXPECT_EQ(CanvasUtils::WorldToCanvasPosition({1080, 1920}, {1, 1, 0}), (pf::Vec3{0, 0, 0}));  // no camera
  // A screen of half the reference size: the canvas measures 1080 x 1920 units of half a pixel.
  pf::UiSystem::SetScreenSize({540, 960});
  auto* canvas = pf::GameObject::Create("Canvas")->AddComponent<pf::Canvas>();
  auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
  camera->SetPixelSize(540, 960);
  // The orthographic size is half the height of the view, so the camera sees 10 world units from
  // bottom to top.
  camera->SetOrthographicSize(5);
  camera->transform().SetPosition({0, 0, -10});
  // 5 * 540 / 960 = 2.8125, so the view spans 5.625 units across.
  const float halfWidth = 5 * 540.f / 960.f;  // of the camera's view, in world units
  // Read from pf::Screen because the "game screen" case passes no screen size. An x equal to this
  // width must land on the right edge.
  const float screenWidth = static_cast<float>(pf::Screen::width());

  struct Case {
    const char* what;
    pf::Vec3 got, expected;
  };
  // Canvas positions are measured from the centre: (part of the view - 0.5) * canvas size, with z
  // dropped. For the screen point (0, 240) on 540 x 960, y is 240 / 960 = 0.25, and (0.25 - 0.5) *
  // 1920 = -480. For world y -2.5 the part is (-2.5 + 5) / 10 = 0.25, which gives -480 again.
  const Case cases[] = {
      {"viewport centre", CanvasUtils::ViewportToCanvasPosition({1080, 1920}, {0.5f, 0.5f, 0}), {0, 0, 0}},
      {"viewport corner", CanvasUtils::ViewportToCanvasPosition({1080, 1920}, {1, 1, 3}), {540, 960, 0}},
      {"viewport on canvas", CanvasUtils::ViewportToCanvasPosition(*canvas, {0, 0, 0}), {-540, -960, 0}},
      {"screen of a size", CanvasUtils::ScreenToCanvasPosition({1080, 1920}, {540, 960}, {0, 240, 0}),
       {-540, -480, 0}},
      {"game screen", CanvasUtils::ScreenToCanvasPosition({1080, 1920}, {screenWidth, 0, 0}), {540, -960, 0}},
      {"screen on canvas", CanvasUtils::ScreenToCanvasPosition(*canvas, {405, 720, 0}), {270, 480, 0}},
      {"world corner", CanvasUtils::WorldToCanvasPosition({1080, 1920}, {halfWidth, 5, 0}), {540, 960, 0}},
      {"world on canvas", CanvasUtils::WorldToCanvasPosition(*canvas, {-halfWidth, -2.5f, 0}), {-540, -480, 0}},
      {"world on canvas, given camera", CanvasUtils::WorldToCanvasPosition(*canvas, {0, 0, 0}, camera), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.got.x, c.expected.x, 1e-3);
    EXPECT_NEAR(c.got.y, c.expected.y, 1e-3);
    EXPECT_EQ(c.got.z, 0);
  }

  // Rectangle from (2, 1) to (6, 3).
  EXPECT_EQ(CanvasUtils::CanvasToWorldPoint({pf::Vec3{2, 1}, {2, 3}, {6, 3}, {6, 1}}), (pf::Vec2{4, 2}));
  // 200 x 100 units from (100, 50) units: (50, 25) to (150, 75) in pixels.
  pf::GameObject* box = pf::CreateUIObject("box", canvas->gameObject());
  auto* rect = box->GetComponent<pf::RectTransform>();
  // Anchors and pivot at the lower left corner make the anchored position the offset between the
  // two lower left corners.
  rect->SetAnchors({0, 0}, {0, 0});
  rect->SetPivot({0, 0});
  rect->SetSizeDelta({200, 100});
  rect->SetAnchoredPosition({100, 50});
  pf::Vec2 centre = CanvasUtils::CanvasToWorldPoint(*rect);
  EXPECT_NEAR(centre.x, 100, 1e-3);
  EXPECT_NEAR(centre.y, 50, 1e-3);
  EXPECT_EQ(&CanvasUtils::GetCanvasTransform(*rect), &canvas->transform());
  // In front of the camera the same rectangle's centre is a point of the scene.
  canvas->renderMode = pf::CanvasRenderMode::ScreenSpaceCamera;
  // No frame is stepped here, so the new render mode is applied by hand before the rectangle is
  // read.
  pf::Canvas::ForceUpdateCanvases();
  centre = CanvasUtils::CanvasToWorldPoint(*rect);
  // The pixel centre (100, 50) becomes a part of the screen and then of the view: (0.1852 - 0.5) *
  // 5.625 = -1.771 across and (0.0521 - 0.5) * 10 = -4.479 up.
  EXPECT_NEAR(centre.x, (100 / 540.f - 0.5f) * 2 * halfWidth, 1e-3);
  EXPECT_NEAR(centre.y, (50 / 960.f - 0.5f) * 10, 1e-3);
  pf::UiSystem::SetScreenSize({0, 0});
}

TEST(UtilitiesTest, MouseRaycastListsTheElementsUnderThePointerTopmostFirst) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  pf::UiSystem::SetScreenSize({1080, 1920});
  pf::GameObject* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  auto image = [&](const std::string& name, pf::Vec2 pos) {
    pf::GameObject* o = pf::CreateUIObject(name, canvas);
    auto* rect = o->GetComponent<pf::RectTransform>();
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({200, 200});
    rect->SetAnchoredPosition(pos);
    o->AddComponent<pf::UIImage>();
  };
  image("back", {0, 0});
  image("front", {100, 100});  // drawn later, on top
  // The pointer is moved first and a frame stepped after it, so the raycast reads the new
  // position.
  auto namesAt = [&](pf::Vec2 pointer) {
    runner.PointerMove(pointer);
    runner.Step();
    std::vector<std::string> names;
    for (const auto& hit : CanvasUtils::GetMouseRaycastResults()) names.push_back(hit.gameObject->Name());
    return names;
  };
  // "back" covers 0 to 200 and "front" 100 to 300 on both axes, so (150, 150) lies in both and
  // (50, 50) in "back" alone.
  EXPECT_EQ(namesAt({150, 150}), (std::vector<std::string>{"front", "back"}));
  EXPECT_EQ(namesAt({50, 50}), (std::vector<std::string>{"back"}));
  EXPECT_TRUE(namesAt({900, 900}).empty());
  pf::UiSystem::SetScreenSize({0, 0});
}

// An observer attached twice is called twice for each Notify: 3 + 3 + 1 + 1 = 8. The one that
// detaches itself during the first round gets only the 3.
TEST(UtilitiesTest, SubjectNotifiesEachAttachmentAndToleratesChangesWhileNotifying) {
  struct Counter : IObserver<int> {
    Subject<int>* subject = nullptr;
    int sum = 0;
    bool detachOnUpdate = false;
    void Update(int args) override {
      sum += args;
      if (detachOnUpdate) subject->Detach(this);
    }
  };
  Subject<int> subject;
  Counter twice, once;
  once.subject = &subject;
  once.detachOnUpdate = true;
  subject.Attach(&twice);
  subject.Attach(&once);
  subject.Attach(&twice);
  subject.Notify(3);
  subject.Notify(1);
  EXPECT_EQ(twice.sum, 8);
  EXPECT_EQ(once.sum, 3);
  subject.Detach(&once);  // absent: nothing
  // Both attachments of the same observer remain, since detaching the other one took out only its
  // own entry.
  EXPECT_EQ(subject.Observers().size(), 2u);
}

TEST(UtilitiesTest, SubjectSkipsAnObserverThatAnotherOneDetachedAndDeleted) {
  struct Watcher : IObserver<int> {
    Subject<int>* subject = nullptr;
    // Points at the test's own pointer, so that clearing it after the delete also tells the test
    // and stops a second delete in the next round.
    Watcher** victim = nullptr;  // detached and deleted by this one
    int calls = 0;
    void Update(int) override {
      ++calls;
      if (victim && *victim) {
        subject->Detach(*victim);
        delete *victim;
        *victim = nullptr;
      }
    }
  };
  Subject<int> subject;
  Watcher* doomed = new Watcher;
  Watcher killer, late;
  killer.subject = &subject;
  killer.victim = &doomed;
  // The order matters: the killer has to be called before its victim, and the late one after it,
  // to show that the round goes on past the gap.
  subject.Attach(&killer);
  subject.Attach(doomed);
  subject.Attach(&late);
  subject.Notify(1);  // under ASan a call into the deleted watcher fails here
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(killer.calls, 1);
  EXPECT_EQ(late.calls, 1);
  EXPECT_EQ(subject.Observers(), (std::vector<IObserver<int>*>{&killer, &late}));
  subject.Notify(1);
  EXPECT_EQ(late.calls, 2);
}

}  // namespace
