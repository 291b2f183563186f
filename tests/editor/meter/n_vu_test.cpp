// The level meter: scale labels of every scale mode and of the zoom, bar lengths for known levels,
// gain bars hanging from the unity line, the read-outs, levels below the scale, hold marks above
// it, the 5-second holds on the monotonic clock, the click behaviours, mono, and levels that are
// not numbers.
#include "editor/meter/n_vu.h"

#include "core/param_enum.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "platform/os/clock.h"
#include "platform/vstgui/cdraw_context.h"
#include "platform/vstgui/headless/headless_window_system.h"
#include "tests/platform/vstgui/support/kit_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

    // The strip under the bars holds only the two output read-outs on the (black) background:
    // draws the texts the meter should show where it should show them and compares.
    void expectBottomReadouts(const char* left, const char* right) {
        render();
        GlyphFont font(getCachedBitmap(101));
        CDIB expected(kWidth, kHeight);
        const int colour = 190 | (190 << 8) | (190 << 16);
        const int wl = font.textWidth(left);
        font.drawText(expected, std::max(0, 9 - wl / 2), kBar + 14, left, colour, 1.0f);
        const int wr = font.textWidth(right);
        int xr = kWidth - 19 - wr / 2;
        if (xr + wr > kWidth - 10)
            xr = kWidth - 10 - wr;
        font.drawText(expected, xr, kBar + 14, right, colour, 1.0f);
        int lit = 0;
        for (int y = kBar + 13; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(kittest::pixel(expected, x, y), kittest::pixel(picture, x, y))
                    << left << " " << right << " at " << x << "," << y;
                lit += kittest::pixel(expected, x, y).r > 0;
            }
        EXPECT_GT(lit, 10);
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
    expectBottomReadouts("-6.0", "0.0");
}

TEST_F(MeterTest, LevelsBelowTheLowestScaleLineReadMinusInfAndLightNothing) {
    // The core's smoothed level never quite reaches 0 after the audio stops: it stays a few units
    // of the last place above it (3 x 2^-52 is -303.5 dB). Below the scale's lowest line
    // (t = 180 on the 187-pixel bar) a level is silence; just above it, a number and a bar.
    const double exponents[4] = {5.4, 6.8, 7.2, 6.7};
    const double offsets[4] = {0, 12, 14, 20};
    const double lowestLine = (kBar / 15) * 15;
    for (int mode = 0; mode < 4; ++mode) {
        const double floor = 8.0 * std::pow(1.0 - lowestLine / kBar, exponents[mode]);
        struct Case {
            double level;
            bool silent;
        };
        const Case cases[] = {{3.0 * std::pow(2.0, -52), true}, {floor * 0.98, true}, {floor * 1.02, false}};
        vu->setMode(mode | (2 << 2)); // no hold marks over the bars
        for (const Case& c : cases) {
            const float level = static_cast<float>(c.level);
            vu->setLevels(level, level, 1, 1, 2, 1);
            vu->onMouseDown(CPoint(5, 50), kLButton); // the peaks restart from this level
            char text[32] = "-inf";
            if (!c.silent)
                std::snprintf(text, sizeof text, "%.1f", 20 * std::log10(static_cast<double>(level)) + offsets[mode]);
            expectBottomReadouts(text, text);
            int lit = -1;
            if (!c.silent) {
                const int y = static_cast<int>(expectedY(level, exponents[mode]) + 11);
                lit = y + ((y - 11) % 2);
            }
            EXPECT_EQ(lit, firstLitRow(5)) << "mode " << mode << " level " << c.level;
            EXPECT_EQ(lit, firstLitRow(kWidth - 20)) << "mode " << mode << " level " << c.level;
        }
    }
}

TEST_F(MeterTest, HoldMarksAboveTheScaleTopSitOnItsFirstRow) {
    // Marks at max(0, position) + 11: a hold above the top (beyond +18.06 dB, 8.0) on the bar's
    // first row, none in the margin above it; holds within the scale at their own rows.
    const kittest::Rgb red{255, 0, 0};
    const kittest::Rgb white{255, 255, 255};
    struct Case {
        const char* what;
        float level, gain, clip; // held, then the meter falls back to a quiet level and unity
        double held;
        int left, right; // columns of the two marks
        kittest::Rgb colour;
    };
    const Case cases[] = {
        {"peak above", 16.0f, 1, 1, 16.0, 5, kWidth - 20, red},
        {"peak within", 0.9f, 1, 1, 0.9, 5, kWidth - 20, red},
        {"gain above", 0.001f, 10.0f, 1, 10.0, 25, kWidth - 36, red},
        {"gain within", 0.001f, 0.5f, 1, 0.5, 25, kWidth - 36, red},
        {"clip limiter above", 0.001f, 1, 12.0f, 12.0, 25, kWidth - 36, white},
        {"clip limiter within", 0.001f, 1, 0.5f, 0.5, 25, kWidth - 36, white},
    };
    for (const Case& c : cases) {
        vu->setLevels(c.level, c.level, c.gain, c.gain, 2, c.clip);
        vu->setLevels(0.001f, 0.001f, 1, 1, 2, 1);
        render();
        const int row = static_cast<int>(std::max(0.0, expectedY(c.held, 5.4)) + 11);
        for (const int x : {c.left, c.right}) {
            EXPECT_EQ(c.colour, kittest::pixel(picture, x, row)) << c.what << " at column " << x;
            for (int y = 0; y < 11; ++y)
                EXPECT_NE(c.colour, kittest::pixel(picture, x, y)) << c.what << " at " << x << "," << y;
        }
        vu->onMouseDown(CPoint(5, 50), kLButton); // the next case starts from the current values
    }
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
                          {"meter-zoom", 1 << 4, true, 1.2f, 1.5f, 1.0f},
                          {"meter-deep-reduction", 0, false, 0.5f, 0.08f, 1.0f},
                          {"meter-after-stop-k14", 2, false, 6.7e-16f, 1.0f, 1.0f}};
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
