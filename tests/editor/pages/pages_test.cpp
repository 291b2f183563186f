// Pages, parameter boxes and advanced rows, alone and in the product editor: pages follow their
// tag, boxes scroll whole rows, rows show bars or option labels and edit their parameter.
#include "core/param_enum.h"
#include "editor/pages/n_advanced_parameter.h"
#include "editor/pages/n_page.h"
#include "editor/pages/n_page_label.h"
#include "editor/pages/n_page_select.h"
#include "editor/pages/n_param_box.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/icontrol_wrapper.h"
#include "platform/vstgui/cframe.h"
#include "tests/editor/support/editor_session.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <string>
#include <vector>

using edtest::EditorSession;
using kittest::Recorder;

namespace {

// Where the overview's box for the Threshold page (the second tile of the first row) lies.
constexpr CCoord kBoxLeft = 51 + 117;
constexpr CCoord kBoxTop = 368 + 36;
constexpr CCoord kBoxCentreX = kBoxLeft + 50;
constexpr CCoord kStripY = kBoxTop + 52;

void openFull(EditorSession& s) {
    cJSON* document = cJSON_Parse(R"({"settings": {"currentPage": 1}})");
    s.editor->readGuiState(document, true);
    cJSON_Delete(document);
    s.open();
    s.idle();
}

template <class T>
T* firstOf(PlugEd& editor, int32_t tag) {
    for (int32_t i = editor.findNextControl(tag, -1); i >= 0; i = editor.findNextControl(tag, i)) {
        CControl* control = editor.getControl(i);
        if (auto* found = dynamic_cast<T*>(control))
            return found;
        if (auto* wrapper = dynamic_cast<iControlWrapper*>(control))
            if (auto* wrapped = dynamic_cast<T*>(wrapper->getWrapped()))
                return wrapped;
    }
    return nullptr;
}

std::vector<nPage*> pagesOf(PlugEd& editor, int32_t tag) {
    std::vector<nPage*> pages;
    for (int32_t i = editor.findNextControl(tag, -1); i >= 0; i = editor.findNextControl(tag, i))
        if (auto* wrapper = dynamic_cast<iControlWrapper*>(editor.getControl(i)))
            if (auto* page = dynamic_cast<nPage*>(wrapper->getWrapped()))
                pages.push_back(page);
    return pages;
}

// The one page of the lower panel on show; -1 when none or several.
int shownDetailPage(PlugEd& editor) {
    int shown = -1;
    for (nPage* page : pagesOf(editor, kGUIPageChange)) {
        if (page->isHidden())
            continue;
        if (shown != -1)
            return -1;
        shown = page->getPageNumber();
    }
    return shown;
}

} // namespace

TEST(Pages, APageIsShownExactlyWhileItsValueIsItsNumber) {
    kittest::HeadlessScope windows;
    auto* page = new nPage(CRect(0, 0, 10, 10), nullptr, nullptr, 2, kGUIPageChange);
    EXPECT_TRUE(page->isHidden());
    page->setValue(2.0f);
    EXPECT_FALSE(page->isHidden());
    page->setValue(2.5f);
    EXPECT_TRUE(page->isHidden());
    page->forget();
    auto* first = new nPage(CRect(0, 0, 10, 10), nullptr, nullptr, 0, -1);
    EXPECT_FALSE(first->isHidden());
    first->forget();
}

TEST(Pages, ThePageSelectSendsItsValueInsideAndTheOldValueOutside) {
    kittest::HeadlessScope windows;
    Recorder recorder;
    nPageSelect select(CRect(10, 10, 30, 30), &recorder, kGUIPageChange, 0);
    select.setValue(5.0f);
    select.onMouseDown(CPoint(15, 15), kLButton);
    select.onMouseMoved(CPoint(50, 50), kLButton);
    select.onMouseUp(CPoint(50, 50), kLButton);
    select.onMouseDown(CPoint(15, 15), kLButton);
    select.onMouseUp(CPoint(15, 15), kLButton);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"changed 509 5", "changed 509 0"}));
}

TEST(Pages, TheDetailPagesFollowTheBoxesAndTheBackSpot) {
    EditorSession s;
    openFull(s);
    EXPECT_EQ(shownDetailPage(*s.editor), 0);
    // The centre button of the Threshold box opens page 2, through the effect's echo.
    s.window().click(kBoxCentreX, kStripY + 2);
    s.idle();
    EXPECT_EQ(s.editor->getAdvancedPage(), 2);
    EXPECT_EQ(shownDetailPage(*s.editor), 2);
    // "Overview" at the top right goes back.
    s.window().click(789 - 60, 368 + 20);
    s.idle();
    EXPECT_EQ(shownDetailPage(*s.editor), 0);
    // A double click on a box's top opens its page too.
    s.window().click(kBoxLeft + 50, kBoxTop + 5, kLButton | kDoubleClick);
    s.idle();
    EXPECT_EQ(shownDetailPage(*s.editor), 2);
    // ... and one on a detail row's name goes back.
    s.window().click(8 + 50, 368 + 40 + 10, kLButton | kDoubleClick);
    s.idle();
    EXPECT_EQ(shownDetailPage(*s.editor), 0);
}

TEST(Pages, TheLabelMenuListsEveryPage) {
    kittest::HeadlessScope windows;
    nPageLabel label(CRect(0, 0, 300, 40), nullptr, kGUIPageChange, nullptr);
    ASSERT_EQ(label.getNbEntries(), 13);
    EXPECT_STREQ(label.getEntryTitle(0), "Advanced");
    EXPECT_STREQ(label.getEntryTitle(7), "Main EQ");
    EXPECT_STREQ(label.getEntryTitle(12), "Global");
}

TEST(ParamBox, ArrowsScrollWholeRowsAndStopAtTheEnds) {
    EditorSession s;
    openFull(s);
    auto* box = firstOf<nParamBox>(*s.editor, kGUIAdvancedPage2);
    ASSERT_NE(box, nullptr);
    const int32_t rows = box->getRowCount();
    ASSERT_GE(rows, 3);
    auto shownRow = [&] {
        int index = 0, shown = -1;
        for (CCView* e = box->getFirstChildEntry(); e; e = e->pNext, ++index)
            if (e->pView->getViewSize().left == 0)
                shown = index;
        return shown;
    };
    EXPECT_EQ(shownRow(), 0);
    s.window().click(kBoxLeft + 90, kStripY + 14);
    EXPECT_EQ(box->getValue(), 1.0f);
    EXPECT_EQ(shownRow(), 1);
    EXPECT_EQ(s.editor->getAdvancedRow(1), 1);
    for (int i = 0; i < rows + 2; ++i)
        s.window().click(kBoxLeft + 90, kStripY + 14);
    EXPECT_EQ(box->getValue(), static_cast<float>(rows - 1));
    EXPECT_EQ(shownRow(), rows - 1);
    s.window().click(kBoxLeft + 10, kStripY + 14);
    EXPECT_EQ(box->getValue(), static_cast<float>(rows - 2));

    // Whole rows only: 0.4 from row 0 stays, 1.6 shows row 1 and keeps 1.6.
    box->setValue(0.0f);
    box->setValue(0.4f);
    EXPECT_EQ(box->getValue(), 0.0f);
    EXPECT_EQ(shownRow(), 0);
    box->setValue(1.6f);
    EXPECT_EQ(box->getValue(), 1.6f);
    EXPECT_EQ(shownRow(), 1);
}

TEST(ParamBox, TheRowsStateRoundTripsAndHostileRowsChangeNothing) {
    EditorSession s;
    openFull(s);
    s.window().click(kBoxLeft + 90, kStripY + 14);
    cJSON* saved = cJSON_CreateObject();
    s.editor->writeGuiState(saved, true);
    char* text = cJSON_PrintUnformatted(saved);
    cJSON_Delete(saved);
    EXPECT_NE(std::string(text).find("\"paramSettings\":[0,1,0,0,0,0,0,0,0,0,0,0]"), std::string::npos) << text;
    cJSON_free(text);

    cJSON* hostile = cJSON_Parse(R"({"settings": {"paramSettings": [5, -1, "x", 1e30, 2]}})");
    s.editor->readGuiState(hostile, true);
    cJSON_Delete(hostile);
    EXPECT_EQ(s.editor->getAdvancedRow(0), 0); // box 1 is a graph tile: no rows
    EXPECT_EQ(s.editor->getAdvancedRow(1), 1);
    EXPECT_EQ(s.editor->getAdvancedRow(4), 2);
}

TEST(AdvancedRows, ADiscreteRowHighlightsTheCurrentOptionAndPicksByPosition) {
    EditorSession s;
    s.open();
    nAdvancedParameter row(CRect(0, 0, 101, 74), s.editor, kDryLPFSlope, getCachedBitmap(101), s.editor, nullptr);
    ASSERT_TRUE(row.isDiscrete());
    ASSERT_EQ(row.optionCount(), 3);
    char label[8];
    row.optionLabel(1, label, sizeof label);
    EXPECT_STREQ(label, "12dB");
    s.plug->setParameter(kDryLPFSlope, s.plug->realToNormalised(kDryLPFSlope, 12.0f));
    EXPECT_EQ(row.currentOption(), 1);
    // A press on the right third chooses 24 dB.
    row.onMouseDown(CPoint(90, 40), kLButton);
    EXPECT_FLOAT_EQ(s.plug->getParameterReal(kDryLPFSlope), 24.0f);
    EXPECT_EQ(row.currentOption(), 2);
    // An on/off row offers Off and On.
    nAdvancedParameter toggle(CRect(0, 0, 101, 74), s.editor, kDynAutoGain, getCachedBitmap(101), s.editor, "");
    toggle.optionLabel(0, label, sizeof label);
    EXPECT_STREQ(label, "Off");
    toggle.optionLabel(1, label, sizeof label);
    EXPECT_STREQ(label, "On");
}

TEST(AdvancedRows, ABarDragFollowsThePointerAndShiftIsTenTimesFiner) {
    EditorSession s;
    s.open();
    Recorder recorder;
    nAdvancedParameter row(CRect(0, 0, 101, 74), &recorder, kDynKnee, getCachedBitmap(101), s.editor, nullptr);
    ASSERT_FALSE(row.isDiscrete());
    row.setHideMouse(false);
    // The bar spans x 7..90: x - 7 over 83.
    ASSERT_EQ(row.onMouseDown(CPoint(7 + 83 / 2, 40), kLButton), kMouseEventHandled);
    EXPECT_NEAR(row.getValue(), 41.0f / 83.0f, 1e-6);
    row.onMouseMoved(CPoint(7 + 83, 40), kLButton);
    EXPECT_FLOAT_EQ(row.getValue(), 1.0f);
    row.onMouseMoved(CPoint(7 + 40, 40), kLButton);
    const float before = row.getValue();
    // Shift pressed: measured from the value at that moment, a tenth as fast.
    row.onMouseMoved(CPoint(7 + 40, 40), kLButton | kShift);
    EXPECT_FLOAT_EQ(row.getValue(), before);
    row.onMouseMoved(CPoint(7 + 80, 40), kLButton | kShift);
    EXPECT_NEAR(row.getValue(), before + (80.0f / 83.0f - before) / 10.0f, 1e-6);
    row.onMouseUp(CPoint(7 + 80, 40), kLButton | kShift);
    // Every step reached the listener.
    EXPECT_EQ(recorder.log.size(), 5u);
    // The name does not take presses.
    EXPECT_EQ(row.onMouseDown(CPoint(50, 5), kLButton), kMouseEventNotHandled);
}

TEST(Pages, AWindowPageDraggedAgainstTheEdgesStopsThere) {
    kittest::HeadlessScope windows;
    auto* frame = new CFrame(CRect(0, 0, 789, 603), edtest::fakeParentWindow(), nullptr);
    auto* window = new nDraggablePage(CRect(100, 100, 400, 300), frame, nullptr, 1, kGUISetup);
    frame->addView(window);
    // Hidden (value 0), it takes no press.
    EXPECT_EQ(window->onMouseDown(CPoint(150, 150), kLButton), kMouseEventNotHandled);
    window->setValue(1.0f);
    ASSERT_EQ(window->onMouseDown(CPoint(150, 150), kLButton), kMouseEventHandled);
    EXPECT_TRUE(window->isDragging());
    window->onMouseMoved(CPoint(160, 155), kLButton);
    EXPECT_EQ(window->getViewSize(), CRect(110, 105, 410, 305));
    window->onMouseMoved(CPoint(3000, 3000), kLButton);
    EXPECT_EQ(window->getViewSize(), CRect(489, 403, 789, 603));
    window->onMouseMoved(CPoint(-3000, -3000), kLButton);
    EXPECT_EQ(window->getViewSize(), CRect(0, 0, 300, 200));
    EXPECT_EQ(window->getMouseableArea(), CRect(0, 0, 300, 200));
    window->onMouseUp(CPoint(0, 0), kLButton);
    EXPECT_FALSE(window->isDragging());
    frame->forget();
}
