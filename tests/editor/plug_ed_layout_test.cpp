// The product editor's face: made by the effect, opened full and compact from the layout "ui",
// every parameter within reach, every element name of the factory and every bitmap present.
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "editor_framework/icontrol_wrapper.h"
#include "platform/os/resources.h"
#include "tests/editor/support/editor_session.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

using edtest::EditorSession;

namespace {

std::set<int32_t> registeredTags(PlugEd& editor) {
    std::set<int32_t> tags;
    for (int32_t i = 0; i < editor.getControlCount(); ++i)
        tags.insert(editor.getControlTag(i));
    return tags;
}

void loadViewState(PlugEd& editor, const char* json, bool isPreset) {
    cJSON* document = cJSON_Parse(json);
    ASSERT_NE(document, nullptr);
    editor.readGuiState(document, isPreset);
    cJSON_Delete(document);
}

std::string layoutText() {
    const tallowmere::os::Resource ui = tallowmere::os::findResource("ui", "xml");
    return ui ? std::string(reinterpret_cast<const char*>(ui.data), ui.size) : std::string();
}

} // namespace

TEST(ProductEditor, TheEffectMakesItAndItOpensCompactUntilAStateAsksForFull) {
    EditorSession s;
    ASSERT_NE(s.editor, nullptr);
    ERect* rect = nullptr;
    ASSERT_TRUE(s.editor->getRect(&rect));
    EXPECT_EQ(rect->bottom - rect->top, PlugEd::kCompactHeight);

    s.open();
    EXPECT_EQ(s.frame().getWidth(), 789);
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kCompactHeight);
    EXPECT_EQ(rect->right - rect->left, 789);
    s.editor->close();

    // A state with "currentPage" 1 sizes the editor before it opens, and it opens full.
    loadViewState(*s.editor, R"({"settings": {"currentPage": 1}})", true);
    EXPECT_EQ(rect->bottom - rect->top, PlugEd::kFullHeight);
    s.open();
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kFullHeight);

    // An open editor follows a new state at its next idle.
    loadViewState(*s.editor, R"({"settings": {"currentPage": 0}})", true);
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kFullHeight);
    s.idle();
    EXPECT_EQ(s.frame().getHeight(), PlugEd::kCompactHeight);
}

TEST(ProductEditor, OpensAndClosesRepeatedlyWithTheSameControls) {
    EditorSession s;
    s.open();
    const int32_t count = s.editor->getControlCount();
    EXPECT_GT(count, 100);
    for (int i = 0; i < 5; ++i) {
        s.editor->close();
        EXPECT_EQ(s.editor->getFrame(), nullptr);
        s.open();
        s.idle(3);
        EXPECT_EQ(s.editor->getControlCount(), count);
    }
}

TEST(ProductEditor, EveryParameterHasAControlInTheFullLayout) {
    EditorSession s;
    loadViewState(*s.editor, R"({"settings": {"currentPage": 1}})", true);
    s.open();
    const std::set<int32_t> tags = registeredTags(*s.editor);
    for (int32_t i = 0; i < kNumParams; ++i)
        EXPECT_TRUE(tags.count(i)) << "no control for parameter " << i << " (" << paramNameForId(i) << ")";
}

TEST(ProductEditor, TheCompactViewHoldsTheMainControlsWhole) {
    EditorSession s;
    s.open();
    const int32_t main[] = {kIpTrim, kDynThresh, kDynRatio,      kTDAttack,  kTDRelease,  kGain,
                            kWetDry, kGUIVU,     kGUIPresetMenu, kGUIABMenu, kGUITimePlot};
    for (int32_t tag : main) {
        const int32_t i = s.editor->findNextControl(tag, -1);
        ASSERT_GE(i, 0) << "no control with tag " << tag;
        const CRect r = s.editor->getControl(i)->getFrameRect();
        EXPECT_LE(r.bottom, PlugEd::kCompactHeight) << "tag " << tag << " is cut by the compact view";
        EXPECT_GE(r.top, 0);
    }
}

TEST(ProductEditor, EveryElementNameOfTheFactoryBuildsAViewOfItsSizeAndTag) {
    EditorSession s;
    s.open();
    const char* const noAttributes[] = {nullptr};
    const CRect rect(10, 20, 110, 70);
    // Views that take a fixed tag whatever the element says.
    auto expectedTag = [](const std::string& name, int32_t given) {
        if (name == "SetupWindow")
            return int32_t{kGUIPrefsChange};
        if (name == "ModSaveWindow")
            return int32_t{kGUISaveMods};
        if (name == "ParamBox")
            return int32_t{kGUIAdvancedPages};
        return given;
    };
    for (int32_t i = 0; i < productElementCount(); ++i) {
        const std::string name = productElementName(i);
        CView* view = s.editor->createCustomView(name.c_str(), rect, s.editor, kGain, &s.frame(), CPoint(), CPoint(),
                                                 noAttributes);
        ASSERT_NE(view, nullptr) << name;
        if (name != "AdvancedParam") { // the box places its rows itself
            EXPECT_EQ(view->getViewSize(), rect) << name;
        }
        int32_t tag = -2;
        if (auto* control = dynamic_cast<CControl*>(view))
            tag = control->getTag();
        else if (auto* valued = dynamic_cast<iControl*>(view))
            tag = valued->getTag();
        if (name != "nCGViewContainer" && name != "TextLabel") {
            EXPECT_EQ(tag, expectedTag(name, kGain)) << name;
        }
        view->forget();
    }
    // Letter case does not matter; unknown names build nothing.
    CView* view =
        s.editor->createCustomView("npageselect", rect, s.editor, kGain, &s.frame(), CPoint(), CPoint(), noAttributes);
    ASSERT_NE(view, nullptr);
    view->forget();
    EXPECT_EQ(
        s.editor->createCustomView("NoSuchView", rect, s.editor, kGain, &s.frame(), CPoint(), CPoint(), noAttributes),
        nullptr);
}

TEST(ProductEditor, EveryBitmapTheLayoutNamesIsThere) {
    const std::string text = layoutText();
    ASSERT_FALSE(text.empty());
    const std::regex bitmapAttribute(R"((background|super|font)=\"?([0-9]+))");
    std::set<int> numbers = {700, 701, 202, 302, 304, 101, 102};
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bitmapAttribute); it != std::sregex_iterator(); ++it)
        numbers.insert(std::stoi((*it)[2]));
    EditorSession s; // keeps the cache alive for the checks
    for (int number : numbers) {
        CDIB* dib = getCachedBitmap(number);
        ASSERT_NE(dib, nullptr) << number;
        EXPECT_TRUE(dib->hasPixels()) << "bitmap " << number;
    }
    // The knob strip: 360 frames of 45 x 45; the greyed knob 45 x 46.
    EXPECT_EQ(getCachedBitmap(700)->getWidth(), 45);
    EXPECT_EQ(getCachedBitmap(700)->getHeight(), 16200);
    EXPECT_EQ(getCachedBitmap(701)->getWidth(), 45);
    EXPECT_EQ(getCachedBitmap(701)->getHeight(), 46);
}

namespace {

// Shown unless a container above it is hidden (a page that is not the current one). Pages stand
// in the registry through wrappers, which are in no container.
bool shown(const CView* view) {
    for (const CView* v = view; v; v = v->getParentView())
        if (!v->isVisible())
            return false;
    return true;
}

// The first registered control with the tag.
CControl* control(PlugEd& editor, int32_t tag) {
    const int32_t i = editor.findNextControl(tag, -1);
    return i >= 0 ? editor.getControl(i) : nullptr;
}

} // namespace

TEST(ProductEditor, TheHeaderControlsSitSideBySideWithinTheHeaderBand) {
    constexpr int kHeaderHeight = 40;
    for (const int tab : {0, 1}) {
        EditorSession s;
        s.open();
        s.editor->setParameter(kGUIModsTab, static_cast<float>(tab));
        std::vector<CRect> header;
        for (int32_t i = 0; i < s.editor->getControlCount(); ++i) {
            const CControl* c = s.editor->getControl(i);
            const CRect r = c->getFrameRect();
            if (r.top >= kHeaderHeight || !shown(c) || dynamic_cast<const iControlWrapper*>(c))
                continue;
            EXPECT_GE(r.left, 0) << "tag " << c->getTag();
            EXPECT_LE(r.right, 789) << "tag " << c->getTag();
            EXPECT_GT(r.top, 0) << "tag " << c->getTag();
            EXPECT_LT(r.bottom, kHeaderHeight) << "tag " << c->getTag();
            for (const CRect& other : header)
                EXPECT_FALSE(r.intersects(other))
                    << "tab " << tab << ": tag " << c->getTag() << " overlaps at " << other.left << "," << other.top;
            header.push_back(r);
        }
        // Tab, arrows, name field, save, load, compare menu, swap, copy, undo, redo, setup.
        EXPECT_EQ(header.size(), 12u) << "tab " << tab;
    }
}

TEST(ProductEditor, TheMeterCaptionsStandBesideItsReadOutPairsInItsWell) {
    EditorSession s;
    s.open();
    const CControl* vu = control(*s.editor, kGUIVU);
    ASSERT_NE(vu, nullptr);
    const CRect meter = vu->getFrameRect();
    CDIB* background = getCachedBitmap(300);
    ASSERT_TRUE(background && background->hasPixels());
    // The well's fill, and the rows of the two read-out pairs (gain holds at the top, output
    // peaks under the bars: 7 rows of digits from 2 and from the bar height + 14).
    const kittest::Rgb fill{0x10, 0x12, 0x15};
    const int rows[2] = {2, static_cast<int>(meter.height()) - 24 + 14};
    const CRect column(meter.right, meter.top, meter.right + 36, meter.bottom);
    for (const int row : rows) {
        int text = 0;
        for (int y = row - 1; y < row + 8; ++y)
            for (int x = static_cast<int>(column.left); x < column.right; ++x) {
                const kittest::Rgb p = kittest::pixel(*background, x, static_cast<int>(meter.top) + y);
                text += p.r > fill.r + 60;
            }
        EXPECT_GT(text, 20) << "no caption beside the read-outs at row " << row;
        EXPECT_EQ(
            kittest::pixel(*background, static_cast<int>(column.right) - 1, static_cast<int>(meter.top) + row + 3),
            fill)
            << "the captions stand outside the meter's well";
    }
    // Nothing is drawn over the captions (the setup and mod-save windows, while open, over all).
    for (int32_t i = 0; i < s.editor->getControlCount(); ++i) {
        const CControl* c = s.editor->getControl(i);
        if (shown(c) && !dynamic_cast<const iControlWrapper*>(c)) {
            EXPECT_FALSE(c->getFrameRect().intersects(column)) << "tag " << c->getTag();
        }
    }
}
