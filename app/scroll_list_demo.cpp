/*
 * Shows a long list that reuses a small pool of row objects. Build lays out the title and the
 * masked view and hands both to the screen component. Start fills the list with numbers, lets it
 * make its rows through BuildRow and sends it scrolling to the target. A row rewrites its label
 * whenever it is given another item and repaints when it becomes, or stops being, the centred one.
 */
#include "app/scroll_list_demo.h"

#include <numeric>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/popup_look.h"

namespace {

constexpr pf::Vec2 kViewSize{860, 1300};
constexpr float kRowHeight = 150;
const pf::Color kBand{0.16f, 0.45f, 0.72f, 1};
const pf::Color kBandAlt{0.12f, 0.36f, 0.6f, 1};
const pf::Color kCentred{0.98f, 0.78f, 0.25f, 1};

pf::GameObject* BuildRow(pf::GameObject* parent) {
  pf::GameObject* row = pf::CreateUIObject("Row", parent);
  auto* rt = row->GetComponent<pf::RectTransform>();
  // Anchors and pivot are both at the top left, so a row's position is that of its top left
  // corner, measured from its parent's.
  rt->SetAnchors({0, 1}, {0, 1});
  rt->SetPivot({0, 1});
  rt->SetSizeDelta({kViewSize.x, kRowHeight});
  row->AddComponent<pf::UIImage>()->color = kBand;
  auto* entry = row->AddComponent<DemoRow>();
  entry->label = PopupLook::AddText(row, "Label", "", {0, 0}, {kViewSize.x - 40, kRowHeight}, 64, pf::Color::White(),
                                    pf::TextAnchor::MiddleCenter, true);
  return row;
}

}  // namespace

void DemoRow::UpdateScrollObject(const int& item, int index) {
  // Written on each update, because a reused row still carries the number of its last item.
  if (pf::Text* text = label.Get()) text->text = "Row " + std::to_string(item);
  dynamicscroll::DynamicScrollObject<int>::UpdateScrollObject(item, index);
}

void DemoRow::OnObjectIsCentralized() {
  // The base goes first, so that Paint sees the centred state it leaves behind; the same order
  // holds in the opposite case below.
  dynamicscroll::DynamicScrollObject<int>::OnObjectIsCentralized();
  Paint();
}

void DemoRow::OnObjectIsNotCentralized() {
  dynamicscroll::DynamicScrollObject<int>::OnObjectIsNotCentralized();
  Paint();
}

void DemoRow::Paint() {
  // Being centred wins over the stripes. Otherwise even rows take kBand and odd ones kBandAlt: 500
  // and 501 differ.
  if (auto* image = GetComponent<pf::UIImage>())
    image->color = IsCentralized ? kCentred : (CurrentIndex() % 2 ? kBandAlt : kBand);
}

void ScrollListDemoScreen::Start() {
  std::vector<int> rows(kRows);
  std::iota(rows.begin(), rows.end(), 0);
  // Set before Initiate; with rows of 150 this makes a step of 174 from one row to the next.
  list.spacing = 24;
  list.Initiate(view.Get(), rows, 0, BuildRow);
  // Has to follow Initiate, which gives the list its view and rows.
  list.MoveToIndex(kTarget, kMoveSeconds);
  // The pool is counted after Initiate, so the title can set the thousand rows against the entries
  // really made.
  if (pf::Text* text = title.Get())
    text->text = std::to_string(kRows) + " rows, " + std::to_string(list.objectPool.size()) + " entries";
}

void ScrollListDemoScreen::Build(pf::Scene& /*scene*/) {
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  auto* c = canvas->AddComponent<pf::Canvas>();
  c->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = {0.49f, 0.78f, 0.94f, 1};
  pf::Text* title = PopupLook::AddText(canvas, "Title", "", {0, 820}, {1000, 120}, 72, pf::Color::White(),
                     pf::TextAnchor::MiddleCenter, true);

  pf::GameObject* frame = pf::CreateUIObject("View", canvas);
  auto* frameRect = frame->GetComponent<pf::RectTransform>();
  frameRect->SetSizeDelta(kViewSize);
  frameRect->SetAnchoredPosition({0, -80});
  frame->AddComponent<pf::UIImage>()->color = {0.05f, 0.15f, 0.3f, 1};
  // Clips the rows to the frame, so one that is half scrolled out doesn't cover the background or
  // the title.
  frame->AddComponent<pf::Mask>();
  pf::GameObject* viewport = pf::CreateUIObject("Viewport", frame);
  viewport->GetComponent<pf::RectTransform>()->Stretch();
  pf::CreateUIObject("Content", viewport);
  auto* view = frame->AddComponent<dynamicscroll::DynamicScrollRect>();
  view->horizontal = false;

  auto* screen = canvas->AddComponent<ScrollListDemoScreen>();
  screen->view = view;
  screen->title = title;
}
