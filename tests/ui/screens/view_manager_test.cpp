/*
 * Exercises a stack of views whose last entry is the one in front. Init puts a view on the stack
 * and CloseView takes the top one off, calling its Back before the Resume of the view beneath;
 * other calls pop several entries or drop one silently. Recording views write those calls to a
 * shared list, so the tests can check their order as well as the final stack. Destruction takes
 * effect over a step, so the runner is stepped before a view is expected to be gone.
 */
#include "ui/screens/view_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/screens/screen_links.h"

namespace {

using Orvik::View::OptionsPopoutView;
using Orvik::View::PopoutView;
using Orvik::View::SelfDestroyView;
using Orvik::View::View;
using Orvik::View::ViewManager;

// One global list for the views and the story callback keeps their relative order. It outlives the
// fixture, so SetUp has to clear it.
std::vector<std::string> events;

// Records what the stack tells it; can refuse to be closed.
template <class Base>
class Recording : public Base {
 public:
  // While false, the view refuses to be closed, which is how a test blocks the way to the root.
  bool ready = true;
  void Back() override {
    // Recorded before the base class acts, so the list shows the order in which calls begin, even
    // if the base call leads to more of them.
    events.push_back(this->gameObject()->Name() + " back");
    Base::Back();
  }
  void Resume() override {
    events.push_back(this->gameObject()->Name() + " resume");
    Base::Resume();
  }
  bool IsTransitionReady() override { return ready; }
};
using RecordingView = Recording<View>;
using RecordingSelfDestroy = Recording<SelfDestroyView>;

class ViewManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    events.clear();
    // The views are never handed a manager, so it has to exist before the first Init.
    manager = pf::GameObject::Create("ViewManager")->AddComponent<ViewManager>();
  }
  template <class T = RecordingView>
  T* Make(const std::string& name) {
    return pf::CreateUIObject(name)->AddComponent<T>();
  }
  // Raw pointers, bottom of the stack first, for comparison with a plain list.
  std::vector<View*> Stack() {
    std::vector<View*> out;
    for (auto& v : manager->viewStack) out.push_back(v.Get());
    return out;
  }

  pf::HeadlessRunner runner;
  ViewManager* manager = nullptr;
};

TEST_F(ViewManagerTest, DefaultViewsStartWithTheLastInFront) {
  auto* placed = Make("Placed");
  auto* first = Make("First");
  auto* second = Make("Second");
  // A view listed here is just hidden at the start and does not enter the stack, unlike the
  // default views, which are pushed in order.
  manager->views = {placed};
  manager->defaultViews = {first, second};
  runner.Step();
  EXPECT_FALSE(placed->gameObject()->activeSelf());
  EXPECT_EQ(Stack(), (std::vector<View*>{first, second}));
  EXPECT_FALSE(first->gameObject()->activeSelf());
  EXPECT_TRUE(second->gameObject()->activeSelf());

  manager->CloseView();
  EXPECT_EQ(events, (std::vector<std::string>{"Second back", "First resume"}));
  EXPECT_FALSE(second->gameObject()->activeSelf());
  EXPECT_TRUE(first->gameObject()->activeSelf());
}

TEST_F(ViewManagerTest, AViewClosedDuringAStoryEndsTheStoryFirst) {
  bool inStory = true;
  ScreenLinks& links = ScreenLinks::Get();
  links.isInStory = [&] { return inStory; };
  // Clears the flag as a real story end would, so the second close finds no story to end.
  links.endStory = [&] {
    events.push_back("story ended");
    inStory = false;
  };
  auto* first = Make("First");
  auto* second = Make("Second");
  manager->defaultViews = {first, second};
  runner.Step();
  manager->CloseView();
  manager->CloseView();  // no story any more: the view alone
  // The last close empties the stack, so no Resume follows it.
  EXPECT_EQ(events, (std::vector<std::string>{"story ended", "Second back", "First resume", "First back"}));
}

TEST_F(ViewManagerTest, AddingTheTopViewAgainChangesNothing) {
  auto* a = Make("A");
  auto* b = Make("B");
  a->Init();
  b->Init();
  // The view is already on top, so the stack must not receive a second entry for it.
  b->Init();
  EXPECT_EQ(Stack(), (std::vector<View*>{a, b}));
  EXPECT_TRUE(b->gameObject()->activeSelf());
}

TEST_F(ViewManagerTest, RootBackToAndRemove) {
  auto* a = Make("A");
  auto* b = Make("B");
  auto* c = Make("C");
  for (View* v : {static_cast<View*>(a), static_cast<View*>(b), static_cast<View*>(c)}) v->Init();
  manager->GoToRootView();
  EXPECT_EQ(Stack(), (std::vector<View*>{a}));
  // Views are closed one by one from the top, so B is resumed for a moment before it is closed in
  // its turn.
  EXPECT_EQ(events, (std::vector<std::string>{"C back", "B resume", "B back", "A resume"}));

  b->Init();
  events.clear();
  manager->BackToView(c);  // not on the stack: everything is popped with its Back
  EXPECT_TRUE(Stack().empty());
  // Unlike the way to the root, this path resumes none of the views it passes.
  EXPECT_EQ(events, (std::vector<std::string>{"B back", "A back"}));

  a->Init();
  b->Init();
  // The target itself stays: B is popped, and A is in front and active again.
  manager->BackToView(a);
  EXPECT_EQ(Stack(), (std::vector<View*>{a}));
  EXPECT_TRUE(a->gameObject()->activeSelf());

  manager->RemoveView();
  EXPECT_TRUE(Stack().empty());
  EXPECT_TRUE(a->gameObject()->activeSelf()) << "removed, not told anything";
  // An empty stack has no view that could refuse, so the manager counts as ready.
  EXPECT_TRUE(manager->IsTransitionReady());
}

TEST_F(ViewManagerTest, RootStopsAtAViewThatIsNotReady) {
  auto* a = Make("A");
  auto* b = Make("B");
  auto* c = Make("C");
  a->Init();
  b->Init();
  c->Init();
  // C closes normally and then B refuses. The loop has to stop there, because trying B again would
  // never end.
  b->ready = false;
  manager->GoToRootView();  // must end
  EXPECT_EQ(Stack(), (std::vector<View*>{a, b}));
  // The manager's answer follows the top view, which is now B.
  EXPECT_FALSE(manager->IsTransitionReady());
}

TEST_F(ViewManagerTest, SelfDestroyingViewsLeaveTheStack) {
  auto* root = Make("Root");
  auto* top = Make<RecordingSelfDestroy>("Top");
  root->Init();
  top->Init();
  // A Ref turns false once its object is destroyed, where a raw pointer would dangle.
  pf::Ref<View> topRef(top);
  manager->CloseView();
  runner.Step();
  EXPECT_FALSE(topRef);
  EXPECT_EQ(Stack(), (std::vector<View*>{root}));

  // Destroyed from outside the stack (its own button, say): gone from the stack too.
  auto* other = Make<RecordingSelfDestroy>("Other");
  other->Init();
  // Called on the view directly, without the manager's CloseView, yet the stack must lose the
  // entry.
  other->Back();
  runner.Step();
  EXPECT_EQ(manager->GetCurrentView(), root);
  // One close is enough to empty the stack, which shows that the destroyed view left no dead entry
  // behind.
  manager->CloseView();
  EXPECT_TRUE(Stack().empty());
}

TEST_F(ViewManagerTest, PopoutButtonsRunTheirActionAndDestroyWithoutTheStack) {
  auto* root = Make("Root");
  root->Init();
  int confirmed = 0, cancelled = 0;
  auto* popout = Make<PopoutView>("Popout");
  popout->Init("title", [&] { ++confirmed; }, [&] { ++cancelled; });
  pf::Ref<View> ref(popout);
  // Runs the confirm action alone and destroys the popout, with no CloseView call from the test.
  popout->ConfirmButtonOnclick();
  runner.Step();
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Stack(), (std::vector<View*>{root}));

  auto* options = Make<OptionsPopoutView>("Options");
  options->Init([&] { ++cancelled; });
  // The options popout does become the current view on Init, so cancelling has to take it off the
  // stack as well as run its action.
  EXPECT_EQ(manager->GetCurrentView(), options);
  options->CancelButtonOnclick();
  runner.Step();
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(Stack(), (std::vector<View*>{root}));
}

TEST_F(ViewManagerTest, SecondManagerRemovesItself) {
  // Created while the fixture's manager is alive. The newcomer must go within a step and leave
  // Instance pointing at the first.
  pf::Ref<ViewManager> second(pf::GameObject::Create("Second")->AddComponent<ViewManager>());
  runner.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(ViewManager::Instance(), manager);
}

TEST_F(ViewManagerTest, GlowSitsAtTheTargetCentreBehindItsChildren) {
  manager->glowPrefab = [](pf::GameObject* parent) { return pf::CreateUIObject("Glow", parent); };
  pf::GameObject* target = pf::CreateUIObject("Target");
  auto* rt = target->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta({200, 100});
  // Away from the origin, so a glow that was never placed on its target would fail the position
  // checks.
  target->transform().SetPosition({30, 40, 0});
  // With a child already present, the glow has to be inserted in front of it in the child order to
  // be drawn behind it.
  pf::CreateUIObject("Label", target);
  manager->ShowGlowEffect(rt);
  manager->ShowGlowEffect(rt);  // replaces the first
  runner.Step();
  ASSERT_EQ(manager->glowObjs.size(), 1u);
  pf::GameObject* glow = manager->glowObjs[0].Get();
  EXPECT_EQ(target->GetChild(0), glow);
  // The label and one glow: the second call must have removed the first glow from the target, not
  // just from the manager's list.
  EXPECT_EQ(target->ChildCount(), 2);
  EXPECT_NEAR(glow->transform().position().x, 30, 1e-3);
  EXPECT_NEAR(glow->transform().position().y, 40, 1e-3);
}

}  // namespace
