#include "editor_framework/cdib.h"

#include "platform/vstgui/cview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Coordinates in double keep the area sums exact enough for any float input, however far out.
struct Point {
    double x;
    double y;
};

float clampUnit(float v, float hi) { return std::min(std::max(v, 0.0f), hi); }

int32_t clampColour(int32_t c) { return std::min(std::max(c, 0), 255); }

// The first index of the cells from floor(lo) to ceil(hi) - 1 that lie inside 0..limit - 1, and
// one past the last; an empty range when none does.
std::pair<int32_t, int32_t> cellRange(double lo, double hi, int32_t limit) {
    const double first = std::max(std::floor(lo), 0.0);
    const double end = std::min(std::ceil(hi), static_cast<double>(limit));
    if (!(first < end))
        return {0, 0};
    return {static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

double overlap(double cell, double lo, double hi) { return std::min(cell + 1.0, hi) - std::max(cell, lo); }

// The point of the edge s-e at height y; only asked for heights the edge crosses, so e.y != s.y.
Point atY(const Point& s, const Point& e, double y) { return {s.x + (e.x - s.x) * (y - s.y) / (e.y - s.y), y}; }

} // namespace

CDIB::CDIB(int32_t resourceID) : CBitmap(resourceID), kind(Kind::resource) {
    if (const uint8_t* bits = getBits()) {
        privateCopy.assign(bits, bits + static_cast<std::size_t>(getBitsStride()) * height);
        pixels = privateCopy.data();
        stride = getBitsStride();
    }
}

CDIB::CDIB(int32_t w, int32_t h) : CBitmap(w, h), kind(Kind::blank) {
    pixels = getBits();
    stride = pixels ? getBitsStride() : 0;
}

CDIB::~CDIB() = default;

void CDIB::blendPixel(float x, float y, float red, float green, float blue, float opacityBlue, float opacityGreen,
                      float opacityRed) {
    if (!pixels || !std::isfinite(x) || !std::isfinite(y))
        return;
    const float colour[3] = {blue, green, red};
    const float opacity[3] = {opacityBlue, opacityGreen, opacityRed};
    float c[3];
    float share[3]; // opacity / 255, the part of the old value a full-weight point replaces
    for (int k = 0; k < 3; ++k) {
        if (std::isnan(colour[k]) || std::isnan(opacity[k]))
            return;
        c[k] = clampUnit(colour[k], 255.0f);
        share[k] = clampUnit(opacity[k], 255.0f) / 255.0f;
    }
    y = std::min(y, static_cast<float>(height - 2));
    // Compared before converting, so that no far-away coordinate reaches an integer conversion.
    if (x < 0.0f || y < 0.0f || std::floor(x) >= width - 1 || std::floor(y) >= height - 1)
        return;
    const int32_t x0 = static_cast<int32_t>(std::floor(x));
    const int32_t y0 = static_cast<int32_t>(std::floor(y));
    const float fx = x - x0;
    const float fy = y - y0;
    const float weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    uint8_t* const corner[4] = {pixels + y0 * stride + x0 * 4, pixels + y0 * stride + (x0 + 1) * 4,
                                pixels + (y0 + 1) * stride + x0 * 4, pixels + (y0 + 1) * stride + (x0 + 1) * 4};
    for (int p = 0; p < 4; ++p) {
        const float w = weight[p];
        for (int k = 0; k < 3; ++k) {
            const float v = corner[p][k] * (1 - w * share[k]) + w * c[k];
            corner[p][k] = static_cast<uint8_t>(std::min(v, 255.0f));
        }
    }
}

void CDIB::blendCoverage(int32_t col, int32_t row, double coverage, const int32_t (&bgr)[3], double alpha) {
    // Coverage sums carry rounding; a pixel never takes more than all of the colour.
    coverage = std::min(std::max(coverage, 0.0), 1.0);
    const int32_t factor = static_cast<int32_t>(coverage * alpha * 65536.0);
    if (factor == 0)
        return;
    uint8_t* p = pixels + row * stride + col * 4;
    for (int k = 0; k < 3; ++k) {
        const int32_t old = p[k];
        // The arithmetic shift rounds toward minus infinity, so a blend never overshoots.
        p[k] = static_cast<uint8_t>(old + (((bgr[k] - old) * factor) >> 16));
    }
}

// An axis-aligned rectangle: each pixel's coverage is its column's overlap times its row's.
// Every pixel is visited once, also when the first and the last row (or column) coincide.
void CDIB::blendBox(double left, double right, double top, double bottom, const int32_t (&bgr)[3], double alpha) {
    const auto [c0, c1] = cellRange(left, right, width);
    const auto [r0, r1] = cellRange(top, bottom, height);
    for (int32_t r = r0; r < r1; ++r) {
        const double v = overlap(r, top, bottom);
        for (int32_t c = c0; c < c1; ++c)
            blendCoverage(c, r, v * overlap(c, left, right), bgr, alpha);
    }
}

void CDIB::drawThickLine(float x1f, float y1f, float x2f, float y2f, float widthf, int32_t red, int32_t green,
                         int32_t blue, float alphaf) {
    if (!pixels || !std::isfinite(x1f) || !std::isfinite(y1f) || !std::isfinite(x2f) || !std::isfinite(y2f) ||
        !std::isfinite(widthf) || !(widthf > 0.0f) || std::isnan(alphaf))
        return;
    const double alpha = clampUnit(alphaf, 1.0f);
    if (alpha == 0.0)
        return;
    const int32_t bgr[3] = {clampColour(blue), clampColour(green), clampColour(red)};
    double x1 = x1f, y1 = y1f, x2 = x2f, y2 = y2f;
    const double half = widthf * 0.5;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 == x2) {
        blendBox(x1 - half, x1 + half, y1, y2, bgr, alpha);
        return;
    }
    if (y1 == y2) {
        blendBox(std::min(x1, x2), std::max(x1, x2), y1 - half, y1 + half, bgr, alpha);
        return;
    }

    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        length = 0.001;
    const double k = (1.0 / length) * half;
    const double t = dy * k;
    const double u = dx * k;
    const Point corner[4] = {{x1 + t, y1 - u}, {x1 - t, y1 + u}, {x2 - t, y2 + u}, {x2 + t, y2 - u}};
    double minY = corner[0].y, maxY = corner[0].y;
    for (const Point& p : corner) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }

    const auto [rowBegin, rowEnd] = cellRange(minY, maxY, height);
    for (int32_t i = rowBegin; i < rowEnd; ++i) {
        // The part of the rectangle inside the band i <= y <= i + 1, walking the edges in order.
        const double top = i;
        const double bottom = i + 1.0;
        Point poly[8];
        int n = 0;
        for (int e = 0; e < 4; ++e) {
            const Point& s = corner[(e + 3) % 4];
            const Point& end = corner[e];
            if ((s.y <= top && end.y <= top) || (s.y >= bottom && end.y >= bottom))
                continue;
            Point emitted = end;
            if (s.y > end.y) {
                if (s.y >= bottom)
                    poly[n++] = atY(s, end, bottom);
                if (end.y < top)
                    emitted = atY(s, end, top);
            } else {
                if (s.y <= top)
                    poly[n++] = atY(s, end, top);
                if (end.y > bottom)
                    emitted = atY(s, end, bottom);
            }
            poly[n++] = emitted;
        }
        if (n < 3)
            continue;

        double minX = poly[0].x, maxX = poly[0].x;
        for (int m = 1; m < n; ++m) {
            minX = std::min(minX, poly[m].x);
            maxX = std::max(maxX, poly[m].x);
        }
        const auto [colBegin, colEnd] = cellRange(minX, maxX, width);
        for (int32_t l = colBegin; l < colEnd; ++l) {
            const double left = l;
            const double right = l + 1.0;
            // Twice the signed area between each edge's part inside the column and the band's
            // top; over the closed polygon the sum is twice the covered area.
            double sum = 0.0;
            for (int m = 0; m < n; ++m) {
                const Point& a = poly[(m + n - 1) % n];
                const Point& b = poly[m];
                if (a.x == b.x)
                    continue;
                const bool rightwards = b.x > a.x;
                const Point& lo = rightwards ? a : b;
                const Point& hi = rightwards ? b : a;
                const double xa = std::max(lo.x, left);
                const double xb = std::min(hi.x, right);
                if (!(xa < xb))
                    continue;
                const double slope = (hi.y - lo.y) / (hi.x - lo.x);
                const double ya = lo.y + (xa - lo.x) * slope - top;
                const double yb = lo.y + (xb - lo.x) * slope - top;
                const double part = (ya + yb) * (xb - xa);
                sum += rightwards ? part : -part;
            }
            blendCoverage(l, i, std::fabs(sum) * 0.5, bgr, alpha);
        }
    }
}

void CDIB::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    if (!pixels)
        return;
    // 64-bit throughout: the differences of int32 ends need 33 bits.
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    const bool steep = (bx > ax ? bx - ax : ax - bx) < (by > ay ? by - ay : ay - by);
    if (steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int64_t run = bx - ax;
    const int64_t rise = by > ay ? by - ay : ay - by;
    const int64_t step = ay < by ? 1 : -1;
    const int64_t limit = steep ? height : width; // the raster's extent along the walked axis
    int64_t y = ay;
    int64_t error = run / 2;
    int64_t x = ax;
    if (x < 0) {
        // Jump to the first column inside the raster with the y and error the walk would have
        // reached there: after n steps, y has moved k = ceil((n * rise - error0) / run) times.
        // Each factor is below 2^32, so the product fits unsigned 64-bit arithmetic.
        const uint64_t n = static_cast<uint64_t>(-x);
        if (n > static_cast<uint64_t>(run))
            return;
        const uint64_t pushed = n * static_cast<uint64_t>(rise);
        const uint64_t e0 = static_cast<uint64_t>(error);
        const uint64_t k = pushed > e0 ? (pushed - e0 + static_cast<uint64_t>(run) - 1) / run : 0;
        y += step * static_cast<int64_t>(k);
        error = static_cast<int64_t>(e0 + k * static_cast<uint64_t>(run) - pushed);
        x = 0;
    }
    const uint8_t blue = static_cast<uint8_t>(colour >> 16);
    const uint8_t green = static_cast<uint8_t>(colour >> 8);
    const uint8_t red = static_cast<uint8_t>(colour);
    const int64_t last = std::min(bx, limit - 1);
    for (; x <= last; ++x) {
        const int64_t px = steep ? y : x;
        const int64_t py = steep ? x : y;
        if (px >= 0 && px < width && py >= 0 && py < height) {
            uint8_t* p = pixels + py * stride + px * 4;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
        error -= rise;
        if (error < 0) {
            y += step;
            error += run;
        }
    }
}

CDIB* copyParentBackground(CView* view, CDIB* target) {
    if (!view)
        return nullptr;
    const CRect& rect = view->getViewSize();
    // 64-bit sums: offsets of nested containers could exceed int32 only with absurd layouts, but
    // then they must clip, not wrap.
    int64_t offsetLeft = rect.left;
    int64_t offsetTop = rect.top;
    CDIB* source = nullptr;
    for (CView* parent = view->getParentView(); parent; parent = parent->getParentView()) {
        source = dynamic_cast<CDIB*>(parent->getBackground());
        if (source)
            break;
        offsetLeft += parent->getViewSize().left;
        offsetTop += parent->getViewSize().top;
    }
    if (!source || !target || !source->hasPixels() || !target->hasPixels())
        return source;

    // Target (c, r) receives source (offsetLeft + c, offsetTop + r) for the view's rows and
    // columns that lie in both rasters.
    const int64_t rows = int64_t{rect.bottom} - rect.top;
    const int64_t cols = int64_t{rect.right} - rect.left;
    const int64_t r0 = std::max<int64_t>(0, -offsetTop);
    const int64_t r1 = std::min({rows, int64_t{target->getHeight()}, source->getHeight() - offsetTop});
    const int64_t c0 = std::max<int64_t>(0, -offsetLeft);
    const int64_t c1 = std::min({cols, int64_t{target->getWidth()}, source->getWidth() - offsetLeft});
    if (r0 >= r1 || c0 >= c1)
        return source;
    const std::size_t bytes = static_cast<std::size_t>(c1 - c0) * 4;
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* from = source->getPixels() + (offsetTop + r) * source->getStride() + (offsetLeft + c0) * 4;
        uint8_t* to = target->getPixels() + r * target->getStride() + c0 * 4;
        // memmove: a view may copy from the very raster it draws into.
        std::memmove(to, from, bytes);
    }
    return source;
}
