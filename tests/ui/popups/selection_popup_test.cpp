/*
 * Tests the popup that lets the player pick one cell and the popup that lets the player pick an
 * amount to buy. The first is built with cells that the test taps directly, and its callbacks
 * append to vectors, so both the reported values and their number are checked. The second gets its
 * child widgets assembled by hand in SetUp, and the tests read the result from its texts, mask and
 * plus button.
 */
#include "ui/popups/selection_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../widgets/widget_test_support.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/widgets/animated_button.h"

namespace {

// A cell that records what the popup tells it and can be tapped from the test.
class TestCell : public pf::Component, public ISelectable {
 public:
  bool selectable = true;
  bool selected = false;
  // Holds the listener the popup registered; calling it stands for a tap on the cell.
  std::function<void()> tap;
  bool IsSelectable() override { return selectable; }
  void OnSelected() override { selected = true; }
  void OnDeselected() override { selected = false; }
  void AddSelectedListener(std::function<void()> action) override { tap = std::move(action); }
};

pf::GameObject* BuildCell(pf::GameObject* parent) {
  pf::GameObject* o = pf::CreateUIObject("Cell", parent);
  o->AddComponent<TestCell>();
  return o;
}

class SelectionPopupTest : public widgettest::WidgetTest {
 protected:
  // Makes a new popup on each call, but the callbacks keep appending to the same three vectors, so
  // results of an earlier popup stay in them.
  void Build(int cells, int initial) {
    popup = pf::CreateUIObject("Selection")->AddComponent<SelectionPopup>();
    popup->selectablesHolderT = pf::CreateUIObject("Holder", popup->gameObject());
    popup->Init(BuildCell, cells, initial, [this](int i, pf::GameObject*) { created.push_back(i); },
                [this](int i) { changes.push_back(i); }, [this](int i) { ended.push_back(i); });
  }
  // Null if the entry is not a TestCell. The index is not checked, so it must be below the number
  // of cells.
  TestCell* Cell(int i) { return dynamic_cast<TestCell*>(popup->selectables[i]); }

  SelectionPopup* popup = nullptr;
  std::vector<int> created, changes, ended;
};

TEST_F(SelectionPopupTest, InitialIndexRules) {
  struct Case {
    int cells, initial, expected;
  };
  // An initial index within range is kept, and -1 means no selection. One past the end, 3 of 3,
  // falls back to 0, but without cells the result is -1 whatever was asked.
  for (Case c : {Case{3, 1, 1}, Case{3, 3, 0}, Case{3, -1, -1}, Case{0, 0, -1}, Case{0, 2, -1}}) {
    Build(c.cells, c.initial);
    EXPECT_EQ(popup->currentSelectedIdx, c.expected) << c.cells << " cells, initial " << c.initial;
    // With an expected index of -1 no cell matches, so this also checks that none is selected.
    for (int i = 0; i < c.cells; ++i) EXPECT_EQ(Cell(i)->selected, i == c.expected);
    // The initial selection marks its cell but is not reported as a change.
    EXPECT_TRUE(changes.empty());
    changes.clear();
  }
}

TEST_F(SelectionPopupTest, CellsAreMadeUnderTheHolderInOrder) {
  Build(3, 0);
  EXPECT_EQ(created, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(popup->selectablesHolderT->ChildCount(), 3);
}

TEST_F(SelectionPopupTest, TapsMoveTheSelectionAndReportOnlyChanges) {
  Build(3, 0);
  Cell(2)->tap();
  EXPECT_EQ(popup->currentSelectedIdx, 2);
  EXPECT_FALSE(Cell(0)->selected);
  EXPECT_TRUE(Cell(2)->selected);
  Cell(2)->tap();  // already current
  Cell(1)->selectable = false;
  Cell(1)->tap();  // not selectable
  // Three taps, one report: the repeated tap and the one on the unselectable cell leave no trace.
  EXPECT_EQ(changes, (std::vector<int>{2}));
  popup->OnSelected(7);  // no such cell
  EXPECT_EQ(popup->currentSelectedIdx, 2);
}

TEST_F(SelectionPopupTest, CloseReportsTheFinalIndexOnce) {
  Build(2, -1);
  // The first Close may destroy the popup, so the second goes through a ref that would then be
  // false.
  pf::Ref<SelectionPopup> first(popup);
  first->Close();
  if (first) first->Close();
  EXPECT_EQ(ended, (std::vector<int>{-1}));

  Build(2, -1);
  Cell(1)->tap();
  popup->Close();
  // The -1 is left from the first popup, closed without a selection; the 1 comes from this one.
  EXPECT_EQ(ended, (std::vector<int>{-1, 1}));
}

class NumberPopupTest : public widgettest::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Item texts come from this stub, so the description expected below doesn't depend on game
    // data.
    PopupLinks::Get().itemLookup = [](int id) {
      return NumberSelectionPopup::ItemTexts{"item" + std::to_string(id), "plain description"};
    };
    pf::GameObject* root = pf::CreateUIObject("Number");
    popup = root->AddComponent<NumberSelectionPopup>();
    popup->slider = pf::CreateUIObject("Slider", root)->AddComponent<pf::Slider>();
    // Amounts are whole items, so the slider must not stop between two numbers.
    popup->slider->SetWholeNumbers(true);
    popup->plusButton = pf::CreateUIObject("Plus", root)->AddComponent<PellmoraKit::AnimatedButton>();
    popup->itemAmountText = pf::CreateUIObject("Amount", root)->AddComponent<pf::Text>();
    popup->entityAmountText = pf::CreateUIObject("Price", root)->AddComponent<pf::Text>();
    popup->itemDescriptionText = pf::CreateUIObject("Description", root)->AddComponent<pf::Text>();
    popup->buttonMaskObj = pf::CreateUIObject("Mask", root);
    popup->purchaseCallback = nullptr;
  }

  NumberSelectionPopup* popup = nullptr;
};

TEST_F(NumberPopupTest, LimitSetsStartAmountMaskAndPlusButton) {
  struct Case {
    int limit;
    const char* amount;
    bool mask, plus;
  };
  // At limit 0 nothing can be bought: the amount is 0 and the mask is shown. At limit 1 the start
  // amount is already the maximum, so only limit 5 leaves the plus button usable.
  for (Case c : {Case{0, "0", true, false}, Case{1, "1", false, false}, Case{5, "1", false, true}}) {
    // The same popup is set up again for each case, so Init must also undo the last one, such as
    // the mask shown for limit 0.
    popup->Init(nullptr, 0, 3, 40, nullptr, c.limit);
    EXPECT_EQ(popup->itemAmountText->text, c.amount) << "limit " << c.limit;
    EXPECT_EQ(popup->entityAmountText->text, "40") << "unit price until the slider moves";
    EXPECT_EQ(popup->buttonMaskObj->activeSelf(), c.mask);
    EXPECT_EQ(popup->plusButton->Interactable, c.plus);
  }
  EXPECT_EQ(popup->itemDescriptionText->text, "plain description");
}

TEST_F(NumberPopupTest, PlusRaisesAmountAndPriceUpToTheLimit) {
  std::vector<int> bought;
  popup->Init(nullptr, 0, 3, 40, [&](int n) { bought.push_back(n); }, 3);
  popup->PlusButtonOnClick();
  EXPECT_EQ(popup->itemAmountText->text, "2");
  // The price follows the amount: 2 items at 40 each.
  EXPECT_EQ(popup->entityAmountText->text, "80");
  popup->PlusButtonOnClick();
  popup->PlusButtonOnClick();  // held at the maximum
  EXPECT_EQ(popup->itemAmountText->text, "3");
  EXPECT_FALSE(popup->plusButton->Interactable);
  // Purchasing hands the chosen amount to the callback and leaves the popup object alive.
  popup->PurchaseButtonOnClicked();
  EXPECT_EQ(bought, (std::vector<int>{3}));
  EXPECT_TRUE(popup->gameObject()->IsAlive());
}

}  // namespace
