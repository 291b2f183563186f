#include "editor_framework/bitmap_cache.h"

#include "editor_framework/cdib.h"

#include <vector>

namespace {

struct BitmapCache {
    std::vector<int32_t> numbers; // in the order of first use
    std::vector<CDIB*> bitmaps;   // each holds the one reference the cache owns
};

// Built on first use; the language makes that first use safe from any thread.
BitmapCache& cache() {
    static BitmapCache instance;
    return instance;
}

} // namespace

CDIB* getCachedBitmap(int32_t number) {
    if (number == 0)
        return nullptr;
    BitmapCache& c = cache();
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
        if (c.numbers[i] == number && c.bitmaps[i])
            return c.bitmaps[i];
    }
    // A new raster starts with one reference: the cache's.
    CDIB* bitmap = new CDIB(number);
    c.numbers.push_back(number);
    c.bitmaps.push_back(bitmap);
    return bitmap;
}

void freeBitmapCache() {
    BitmapCache& c = cache();
    for (CDIB* bitmap : c.bitmaps) {
        if (bitmap)
            bitmap->forget();
    }
    c.numbers.clear();
    c.bitmaps.clear();
}

int32_t cachedBitmapCount() { return static_cast<int32_t>(cache().numbers.size()); }
