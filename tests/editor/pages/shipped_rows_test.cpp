// Every advanced row of the shipped layout, on the overview's boxes and on the detail pages, shows
// readable text: a discrete row its option labels, each inside its share of the row and clear of
// its neighbours, drawn where the row says and picked by a press on it; a stepped parameter with
// more options than fit side by side the current option's name. No row shows a number followed
// by its option list.
#include "core/param_enum.h"
#include "editor/pages/n_advanced_parameter.h"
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

namespace {

void openFull(EditorSession& s) {
    cJSON* document = cJSON_Parse(R"({"settings": {"currentPage": 1}})");
    s.editor->readGuiState(document, true);
    cJSON_Delete(document);
    s.open();
    s.idle();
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
