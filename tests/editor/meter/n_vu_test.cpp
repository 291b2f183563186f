// The level meter: scale labels of every scale mode and of the zoom, bar lengths for known levels,
// gain bars hanging from the unity line, the read-outs, the 5-second holds on the monotonic
// clock, the click behaviours, mono, and levels that are not numbers.
#include "editor/meter/n_vu.h"

#include "core/param_enum.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "platform/os/clock.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/headless/headless_window_system.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 103;
constexpr int kHeight = 211;
constexpr int kBar = kHeight - 24; // 187

std::uint64_t gClockMs = 0;
std::uint64_t testClock() { return gClockMs; }

// The meter's scale laws worked from the formulas: exponent per scale, position below the top
// margin.
double expectedY(double level, double exponent) { return kBar * (1.0 - std::pow(level / 8.0, 1.0 / exponent)); }

class MeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gClockMs = 100000;
        tallowmere::os::setClockForTesting(&testClock);
        vu = new nVU(CRect(0, 0, kWidth, kHeight), &recorder, kGUIVU, getCachedBitmap(101));
    }
    void TearDown() override {
        vu->forget();
        freeBitmapCache();
        tallowmere::os::setClockForTesting(nullptr);
    }

    // Draws the meter into a black picture of its size.
    CBitmap& render() {
        CDrawContext context(&picture);
        vu->draw(&context);
        return picture;
    }

    // The first row of a bar column that shows a lit (coloured) stripe, or -1.
    int firstLitRow(int x) {
        render();
        for (int y = 0; y < kHeight; ++y) {
            const kittest::Rgb p = kittest::pixel(picture, x, y);
            if (!(p.r == p.g && p.g == p.b))
                return y;
        }
        return -1;
    }

    kittest::Recorder recorder;
    nVU* vu = nullptr;
    CBitmap picture{kWidth, kHeight};
};

TEST_F(MeterTest, ScaleLabelsOfEveryMode) {
    struct Case {
        int mode;
        std::vector<std::string> labels; // t = 0, 15, 30, ...
    };
    const Case cases[] = {
        {0, {"18", "14", "10", " 5", " 0", "-6", "-13", "-21", "-30", "-42", "-58", "-82", "-136"}},
        {1, {"30", "25", "20", "14", " 7", " 0", "-9"}},
        {2, {"32", "27", "21", "15", " 8", " 0", "-9"}},
        {3, {"38", "33", "28", "22", "16", " 8", " 0", "-10"}},
    };
    for (const Case& c : cases) {
        vu->setMode(c.mode);
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            char text[16];
            vu->scaleLabel(static_cast<int32_t>(i * 15), text, sizeof text);
            EXPECT_EQ(c.labels[i], text) << "mode " << c.mode << " line " << i;
        }
    }
}

TEST_F(MeterTest, ZoomedScaleCentresUnity) {
    vu->setMode(1 << 4); // 12 dB: range 4
    vu->setZoom(true);
    char text[16];
    vu->scaleLabel(0, text, sizeof text);
    EXPECT_STREQ("12", text);
    EXPECT_DOUBLE_EQ(kBar / 2.0, vu->levelToY(1.0));
    // Two octaves of level (12.04 dB) above unity is the top.
    EXPECT_NEAR(0.0, vu->levelToY(4.0), 1e-9);
    EXPECT_NEAR(kBar, vu->levelToY(0.25), 1e-9);
}

TEST_F(MeterTest, BarLengthsFollowTheScaleOfEachMode) {
    const double exponents[4] = {5.4, 6.8, 7.2, 6.7};
    const double levels[] = {1.0, 0.5, 0.1, 0.01, 2.0};
    for (int mode = 0; mode < 4; ++mode) {
        vu->setMode(mode | (2 << 2)); // no hold marks over the bars
        for (const double level : levels) {
            vu->setLevels(static_cast<float>(level), static_cast<float>(level), 1, 1, 2, 1);
            const int y = static_cast<int>(expectedY(static_cast<float>(level), exponents[mode]) + 11);
            // Stripes lie on the even rows below the top margin.
            const int stripe = y + ((y - 11) % 2);
            EXPECT_EQ(stripe, firstLitRow(5)) << "mode " << mode << " level " << level;
            EXPECT_EQ(stripe, firstLitRow(kWidth - 20)) << "mode " << mode << " level " << level;
        }
    }
}

TEST_F(MeterTest, ZoomedBarPutsUnityAtMidHeight) {
    vu->setMode((1 << 4) | (2 << 2));
    vu->setZoom(true);
    vu->setLevels(1, 1, 1, 1, 2, 1);
    const int y = static_cast<int>(kBar / 2.0 + 11);
    EXPECT_EQ(y + ((y - 11) % 2), firstLitRow(5));
}

TEST_F(MeterTest, GainBarsHangFromUnity) {
    vu->setMode(2 << 2); // no hold marks over the bars
    vu->setLevels(0, 0, 0.5f, 2.0f, 2, 1);
    render();
    const int unity = static_cast<int>(expectedY(1.0, 5.4) + 11);
    const int down = static_cast<int>(expectedY(0.5, 5.4) + 11);
    const int up = static_cast<int>(expectedY(2.0, 5.4) + 11);
    const kittest::Rgb inner{162, 52, 30};
    // Left: reduction from the unity line down to the gain's row, nothing outside it.
    EXPECT_EQ(inner, kittest::pixel(picture, 25, unity));
    EXPECT_EQ(inner, kittest::pixel(picture, 25, down));
    EXPECT_NE(inner, kittest::pixel(picture, 25, down + 1));
    EXPECT_NE(inner, kittest::pixel(picture, 25, unity - 1));
    // Right: gain above 1 rises from the unity line.
    EXPECT_EQ(inner, kittest::pixel(picture, kWidth - 36, up));
    EXPECT_EQ(inner, kittest::pixel(picture, kWidth - 36, unity));
    EXPECT_NE(inner, kittest::pixel(picture, kWidth - 36, up - 1));
    EXPECT_NE(inner, kittest::pixel(picture, kWidth - 36, unity + 1));
}

TEST_F(MeterTest, ClipLimiterBarInsideTheGainBar) {
    vu->setMode(2 << 2);
    vu->setLevels(0, 0, 1, 1, 2, 0.5f);
    render();
    const int unity = static_cast<int>(expectedY(1.0, 5.4) + 11);
    const int clip = static_cast<int>(expectedY(0.5, 5.4) + 11);
    EXPECT_EQ((kittest::Rgb{255, 255, 255}), kittest::pixel(picture, 25, clip));
    EXPECT_EQ((kittest::Rgb{138, 137, 136}), kittest::pixel(picture, 23, unity + 2));
    // The outermost pair is not drawn.
    EXPECT_EQ((kittest::Rgb{0, 0, 0}), kittest::pixel(picture, 22, unity + 2));
}

TEST_F(MeterTest, ReadoutsOfEachMode) {
    const double offsets[4] = {0, 12, 14, 20};
    for (int mode = 0; mode < 4; ++mode) {
        vu->setMode(mode);
        vu->setLevels(0.5f, 0.25f, 0.5f, 1.0f, 2, 1);
        char text[32];
        nVU::formatReadout(vu->getPeak(0), vu->getScaleOffset(), text, sizeof text);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.1f", 20 * std::log10(0.5) + offsets[mode]);
        EXPECT_STREQ(expected, text);
        nVU::formatReadout(vu->getGainHold(0), 0, text, sizeof text);
        EXPECT_STREQ("-6.0", text);
    }
    char text[32];
    nVU::formatReadout(0.0, 12.0, text, sizeof text);
    EXPECT_STREQ("-inf", text);
}

TEST_F(MeterTest, ReadoutsAreDrawnUnderTheBars) {
    vu->setLevels(0.5f, 1.0f, 1, 1, 2, 1);
    render();
    // The bottom strip holds only the two read-outs on the (black) background: draw the texts
    // the meter should show where it should show them and compare.
    CDIB* strip = getCachedBitmap(101);
    GlyphFont font(strip);
    CDIB expected(kWidth, kHeight);
    const int colour = 190 | (190 << 8) | (190 << 16);
    const int wl = font.textWidth("-6.0");
    font.drawText(expected, std::max(0, 9 - wl / 2), kBar + 14, "-6.0", colour, 1.0f);
    const int wr = font.textWidth("0.0");
    int xr = kWidth - 19 - wr / 2;
    if (xr + wr > kWidth - 10)
        xr = kWidth - 10 - wr;
    font.drawText(expected, xr, kBar + 14, "0.0", colour, 1.0f);
    int lit = 0;
    for (int y = kBar + 13; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(kittest::pixel(expected, x, y), kittest::pixel(picture, x, y)) << x << "," << y;
            lit += kittest::pixel(expected, x, y).r > 0;
        }
    EXPECT_GT(lit, 10);
}

TEST_F(MeterTest, TimedHoldsLastFiveToSixSeconds) {
    gClockMs = 100400;
    vu->setLevels(0.5f, 0.5f, 0.5f, 1, 2, 1);
    vu->setLevels(0.1f, 0.1f, 0.9f, 1, 2, 1);
    gClockMs = 105999;
    render();
    EXPECT_FLOAT_EQ(0.5f, vu->getPeak(0));
    EXPECT_FLOAT_EQ(0.5f, vu->getGainHold(0));
    gClockMs = 106000;
    render();
    EXPECT_FLOAT_EQ(0.1f, vu->getPeak(0));
    EXPECT_FLOAT_EQ(0.9f, vu->getGainHold(0));

    // Any new hold restarts the common timer: a clip-limiter hold keeps the level peak.
    vu->setLevels(0.8f, 0.8f, 1, 1, 2, 1);
    gClockMs = 110000;
    vu->setLevels(0.1f, 0.1f, 1, 1, 2, 0.5f);
    gClockMs = 112500;
    render();
    EXPECT_FLOAT_EQ(0.8f, vu->getPeak(0));
}

TEST_F(MeterTest, ClickedModeHoldsUntilALeftClick) {
    vu->setMode(1 << 2);
    vu->setLevels(0.9f, 0.9f, 1, 1, 2, 1);
    vu->setLevels(0.1f, 0.1f, 1, 1, 2, 1);
    gClockMs += 3600 * 1000;
    render();
    EXPECT_FLOAT_EQ(0.9f, vu->getPeak(0));
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, vu->onMouseDown(CPoint(5, 50), kLButton));
    EXPECT_FLOAT_EQ(0.1f, vu->getPeak(0));
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(MeterTest, OffModeDrawsNoMarks) {
    vu->setLevels(0.9f, 0.9f, 1, 1, 2, 1);
    vu->setLevels(0.001f, 0.001f, 1, 1, 2, 1);
    const int peakRow = static_cast<int>(expectedY(0.9, 5.4) + 11);
    render();
    EXPECT_EQ((kittest::Rgb{255, 0, 0}), kittest::pixel(picture, 5, peakRow));
    vu->setMode(2 << 2);
    render();
    EXPECT_NE((kittest::Rgb{255, 0, 0}), kittest::pixel(picture, 5, peakRow));
    EXPECT_FLOAT_EQ(0.9f, vu->getPeak(0)); // the read-out still shows it
}

TEST_F(MeterTest, MonoShowsTheLeftChannelTwice) {
    vu->setMode(2 << 2);
    vu->setLevels(0.5f, 0.0f, 0.5f, 1.0f, 1, 1);
    EXPECT_EQ(firstLitRow(5), firstLitRow(kWidth - 20));
    EXPECT_EQ(kittest::pixel(picture, 25, 150), kittest::pixel(picture, kWidth - 36, 150));
}

TEST_F(MeterTest, RightClickTogglesTheZoomUnderItsTag) {
    vu->setValue(0.25f);
    vu->onMouseDown(CPoint(5, 50), kRButton);
    EXPECT_TRUE(vu->isZoomed());
    vu->onMouseDown(CPoint(5, 50), kLButton | kDoubleClick);
    EXPECT_FALSE(vu->isZoomed());
    EXPECT_EQ((std::vector<std::string>{"changed 506 1", "changed 506 0"}), recorder.log);
    EXPECT_EQ(kGUIVU, vu->getTag());
    EXPECT_FLOAT_EQ(0.25f, vu->getValue());
}

TEST_F(MeterTest, NonFiniteLevelsDrawAtTheFloor) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    vu->setMode(2 << 2);
    vu->setLevels(nan, inf, nan, -inf, 2, nan);
    render();
    // No level and no gain change: the bars stay unlit and no gain bar crosses the view.
    EXPECT_EQ(-1, firstLitRow(5));
    EXPECT_EQ(-1, firstLitRow(kWidth - 20));
    const int unity = static_cast<int>(expectedY(1.0, 5.4) + 11);
    for (int y = 20; y < kBar; ++y) {
        if (y != unity) {
            EXPECT_EQ((kittest::Rgb{0, 0, 0}), kittest::pixel(picture, 25, y)) << y;
        }
    }
    EXPECT_FLOAT_EQ(0.0f, vu->getPeak(0));
    EXPECT_FLOAT_EQ(1.0f, vu->getGainHold(0));
}

TEST(MeterColour, HsvToColourSectors) {
    EXPECT_EQ(0x0000FF, hsvToColour(0, 1, 1));
    EXPECT_EQ(0x00FFFF, hsvToColour(60, 1, 1));
    EXPECT_EQ(0x00FF00, hsvToColour(120, 1, 1));
    EXPECT_EQ(0xFFFF00, hsvToColour(180, 1, 1));
    EXPECT_EQ(0xFF0000, hsvToColour(240, 1, 1));
    EXPECT_EQ(0x7F7F7F, hsvToColour(90, 0, 0.5));
    EXPECT_EQ(0x0000FF, hsvToColour(360, 1, 1)); // the last sector takes larger hues
}

} // namespace

namespace {

// With TALLOWMERE_PICTURES set to a folder, the meter in a few states is written there as PNG for
// a person to look at (nothing is checked).
TEST(MeterPictures, WritesPicturesWhenAsked) {
    const char* folder = std::getenv("TALLOWMERE_PICTURES");
    if (!folder)
        GTEST_SKIP() << "TALLOWMERE_PICTURES not set";
    struct Shot {
        const char* name;
        int mode;
        bool zoom;
        float level;
        float gain;
        float clip;
    };
    const Shot shots[] = {{"meter-fs", 0, false, 0.7f, 0.5f, 1.0f},
                          {"meter-k14", 2, false, 0.3f, 0.8f, 0.7f},
                          {"meter-zoom", 1 << 4, true, 1.2f, 1.5f, 1.0f}};
    for (const Shot& s : shots) {
        kittest::Recorder recorder;
        nVU* vu = new nVU(CRect(0, 0, kWidth, kHeight), &recorder, kGUIVU, getCachedBitmap(101));
        vu->setMode(s.mode);
        vu->setZoom(s.zoom);
        vu->setLevels(s.level * 1.3f, s.level * 1.1f, s.gain * 0.8f, s.gain * 0.9f, 2, s.clip);
        vu->setLevels(s.level, s.level * 0.8f, s.gain, s.gain * 1.05f, 2, s.clip);
        CBitmap picture(kWidth, kHeight);
        CDrawContext context(&picture);
        vu->draw(&context);
        writePng(picture, (std::string(folder) + "/" + s.name + ".png").c_str());
        vu->forget();
    }
    freeBitmapCache();
}

} // namespace
