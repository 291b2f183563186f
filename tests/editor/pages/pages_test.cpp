// Pages, parameter boxes and advanced rows, alone and in the product editor: pages follow their
// tag, boxes scroll whole rows, rows show bars or option labels and edit their parameter. Every
// row of the shipped layout shows readable text: a discrete row its option labels, each inside
// its share of the row and clear of its neighbours, drawn where the row says and picked by a
// press on it; a stepped parameter with more options than fit side by side the current option's
// name; no row a number followed by its option list.
#include "core/param_enum.h"
#include "editor/pages/n_advanced_parameter.h"
#include "editor/pages/n_page.h"
#include "editor/pages/n_page_label.h"
#include "editor/pages/n_page_select.h"
#include "editor/pages/n_param_box.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/icontrol_wrapper.h"
#include "platform/vstgui/cframe.h"
#include "platform/vstgui/ctext_edit.h"
#include "tests/editor/support/editor_session.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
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

std::vector<nAdvancedParameter*> shippedRows(PlugEd& editor) {
    std::vector<nAdvancedParameter*> rows;
    for (int32_t i = 0; i < editor.getControlCount(); ++i)
        if (auto* row = dynamic_cast<nAdvancedParameter*>(editor.getControl(i)))
            rows.push_back(row);
    return rows;
}

// The options a stepped parameter offers, from its table entry: a switch reads Off and On, the
// compare rows are lettered A to H, every other parameter lists them in its label ("a/b/c").
std::vector<std::string> expectedOptions(Plug& plug, int32_t tag) {
    const int32_t steps = plug.getNumSteps(tag);
    if (steps <= 1)
        return {"Off", "On"};
    if (tag == kABBank)
        return {"A", "B", "C", "D", "E", "F", "G", "H"};
    char label[64] = {};
    plug.getParameterLabel(tag, label, sizeof label);
    std::vector<std::string> options;
    std::string all = label;
    for (std::size_t start = 0;;) {
        const std::size_t slash = all.find('/', start);
        options.push_back(all.substr(start, std::min<std::size_t>(slash - start, 7)));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return options;
}

// Option f of n lies at an even share of the way from the lowest to the highest value.
float expectedReal(Plug& plug, int32_t tag, int32_t n, int32_t f) {
    const float lowest = plug.normalisedToReal(tag, 0.0f);
    const float highest = plug.normalisedToReal(tag, 1.0f);
    return lowest + (highest - lowest) * static_cast<float>(f) / static_cast<float>(n - 1);
}

std::string nameOf(const nAdvancedParameter& row) {
    return std::string(row.getName()) + " (tag " + std::to_string(row.getTag()) + ")";
}

// Text is drawn in white or the options' brown; the detail panel is near black.
bool inked(const CBitmap& shown, CCoord x, CCoord y) {
    const kittest::Rgb p = kittest::pixel(shown, static_cast<int>(x), static_cast<int>(y));
    return std::max({p.r, p.g, p.b}) > 0x50;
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

TEST(Pages, APageWithoutABitmapShowsWhatLiesUnderItBetweenItsControls) {
    kittest::HeadlessScope windows;
    auto* frame = new CFrame(CRect(0, 0, 100, 100), edtest::fakeParentWindow(), nullptr);
    frame->addView(new kittest::ProbeView(CRect(0, 0, 100, 100), kRedCColor));
    auto* page = new nPage(CRect(10, 10, 90, 90), frame, nullptr, 0, kGUIModsTab);
    page->addView(new kittest::ProbeView(CRect(0, 0, 20, 20), kBlueCColor));
    frame->addView(page);
    frame->invalid();
    frame->idle();
    const CBitmap& shown = kittest::headless(*frame).getShown();
    EXPECT_EQ(kittest::pixel(shown, 15, 15), kittest::rgb(kBlueCColor));
    EXPECT_EQ(kittest::pixel(shown, 50, 50), kittest::rgb(kRedCColor));
    EXPECT_EQ(kittest::pixel(shown, 95, 95), kittest::rgb(kRedCColor));
    frame->forget();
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

TEST(ShippedRows, DiscreteRowsShowTheirOptionsApartAndAPressOnOnePicksIt) {
    EditorSession s;
    openFull(s);
    const std::vector<nAdvancedParameter*> rows = shippedRows(*s.editor);
    ASSERT_GT(rows.size(), 100u);
    int discreteRows = 0;
    for (nAdvancedParameter* row : rows) {
        if (!row->isDiscrete())
            continue;
        ++discreteRows;
        const int32_t tag = row->getTag();
        const std::vector<std::string> expected = expectedOptions(*s.plug, tag);
        const int32_t n = row->optionCount();
        ASSERT_EQ(n, static_cast<int32_t>(expected.size())) << nameOf(*row);
        const CRect size = row->getViewSize();
        for (int32_t f = 0; f < n; ++f) {
            char label[8];
            row->optionLabel(f, label, sizeof label);
            EXPECT_EQ(label, expected[f]) << nameOf(*row) << " option " << f;
            const CRect box = row->optionBox(f);
            EXPECT_GT(box.width(), 0) << nameOf(*row) << " option " << f;
            EXPECT_GE(box.left, size.left) << nameOf(*row) << " option " << f;
            EXPECT_LE(box.right, size.right) << nameOf(*row) << " option " << f;
            // At least a space of the small font (4 pixels) between labels, or they read as one word.
            if (f > 0) {
                EXPECT_GE(box.left, row->optionBox(f - 1).right + 4)
                    << nameOf(*row) << " options run together at " << f;
            }
            // A press on the middle of the label chooses that option.
            const CPoint middle((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            row->onMouseDown(middle, kLButton);
            EXPECT_FLOAT_EQ(s.plug->getParameterReal(tag), expectedReal(*s.plug, tag, n, f))
                << nameOf(*row) << " option " << label;
            EXPECT_EQ(row->currentOption(), f) << nameOf(*row) << " option " << label;
        }
    }
    EXPECT_GT(discreteRows, 40);
}

TEST(ShippedRows, MoreOptionsThanFitShowTheCurrentOptionsNameNeverANumberAndAList) {
    EditorSession s;
    openFull(s);
    bool sawListen = false;
    bool sawCompareRows = false;
    for (nAdvancedParameter* row : shippedRows(*s.editor)) {
        const int32_t tag = row->getTag();
        sawListen |= tag == kListen;
        if (tag == kABBank) {
            // Eight one-letter options fit side by side.
            sawCompareRows = true;
            EXPECT_TRUE(row->isDiscrete()) << nameOf(*row);
        }
        if (row->isDiscrete())
            continue;
        auto* valueText = dynamic_cast<CTextEdit*>(row->getValueText());
        ASSERT_NE(valueText, nullptr) << nameOf(*row);
        const int32_t steps = s.plug->getNumSteps(tag);
        if (steps < 2) {
            // A continuous value: a number and a unit, never an option list.
            EXPECT_EQ(std::string(valueText->getText()).find('/'), std::string::npos) << nameOf(*row);
            continue;
        }
        const std::vector<std::string> expected = expectedOptions(*s.plug, tag);
        ASSERT_EQ(static_cast<int32_t>(expected.size()), steps) << nameOf(*row);
        for (int32_t f = 0; f < steps; ++f) {
            const float real = expectedReal(*s.plug, tag, steps, f);
            s.plug->setParameterAutomated(tag, s.plug->realToNormalised(tag, real));
            s.idle();
            EXPECT_EQ(valueText->getText(), expected[f]) << nameOf(*row) << " at " << real;
        }
    }
    EXPECT_TRUE(sawListen);
    EXPECT_TRUE(sawCompareRows);
}

TEST(ShippedRows, TheOptionLabelsAreDrawnWhereTheRowPlacesThem) {
    EditorSession s;
    openFull(s);
    const std::vector<nAdvancedParameter*> rows = shippedRows(*s.editor);
    for (int page = 1; page <= 12; ++page) {
        s.editor->setParameter(kGUIPageChange, static_cast<float>(page));
        s.frame().invalid();
        s.idle();
        const CBitmap& shown = s.window().getShown();
        for (nAdvancedParameter* row : rows) {
            if (!row->isDiscrete() || !row->isVisible() || !row->getParentView() ||
                !row->getParentView()->isVisible() || !row->isTypeOf("nAdvancedParameter2"))
                continue;
            // From the row's own coordinates to the frame's.
            const CRect frameRect = row->getFrameRect();
            const CCoord dx = frameRect.left - row->getViewSize().left;
            const CCoord dy = frameRect.top - row->getViewSize().top;
            const int32_t n = row->optionCount();
            CCoord clearFrom = frameRect.left;
            for (int32_t f = 0; f <= n; ++f) {
                const CRect box = f < n ? row->optionBox(f) : CRect(frameRect.right - dx, 0, frameRect.right - dx, 0);
                const CRect firstBox = row->optionBox(0);
                bool ink = false;
                // Between the labels: nothing drawn on the labels' line.
                for (CCoord y = firstBox.top + dy; y < firstBox.bottom + dy; ++y) {
                    for (CCoord x = clearFrom; x < box.left + dx; ++x)
                        EXPECT_FALSE(inked(shown, x, y))
                            << "page " << page << ": " << nameOf(*row) << " ink before option " << f << " at x "
                            << x - frameRect.left;
                    for (CCoord x = box.left + dx; f < n && x < box.right + dx; ++x)
                        ink |= inked(shown, x, y);
                }
                if (f < n) {
                    EXPECT_TRUE(ink) << "page " << page << ": " << nameOf(*row) << " option " << f << " not drawn";
                }
                clearFrom = box.right + dx;
            }
        }
    }
}
