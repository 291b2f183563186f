/*
 * Tests a process-wide cache that maps a resource number to one decoded CDIB. Number 0 yields null
 * and adds no entry. Any other number is decoded on first request and the same pointer comes back
 * afterwards, even when no resource exists for it. freeBitmapCache drops the cache's own
 * references, so a raster that a view still holds stays readable while the next request decodes a
 * new one.
 */
#include "editor_framework/bitmap_cache.h"

#include "editor_framework/cdib.h"
#include "platform/vstgui/cview.h"

#include <gtest/gtest.h>

namespace {

// The cache is process-wide: every test starts and ends with it empty.
struct BitmapCacheTest : ::testing::Test {
    void SetUp() override { freeBitmapCache(); }
    void TearDown() override { freeBitmapCache(); }
};

} // namespace

TEST_F(BitmapCacheTest, NumberZeroGivesNone) {
    EXPECT_EQ(getCachedBitmap(0), nullptr);
    EXPECT_EQ(cachedBitmapCount(), 0);
}

TEST_F(BitmapCacheTest, DecodesEachNumberOnce) {
    CDIB* first = getCachedBitmap(101);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->hasPixels());
    EXPECT_EQ(first->getKind(), CDIB::Kind::resource);
    EXPECT_EQ(first->getNbReference(), 1); // the cache's; callers take none
    EXPECT_EQ(getCachedBitmap(101), first);
    // Interleaving requests for 102 and 101 shows that adding one entry leaves the pointer cached
    // for another unchanged.
    EXPECT_EQ(getCachedBitmap(102), getCachedBitmap(102));
    EXPECT_NE(getCachedBitmap(102), first);
    EXPECT_EQ(getCachedBitmap(101), first);
    EXPECT_EQ(cachedBitmapCount(), 2);
    EXPECT_EQ(first->getNbReference(), 1);
}

TEST_F(BitmapCacheTest, MissingResourceIsCachedWithoutPixels) {
    CDIB* missing = getCachedBitmap(4242);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->hasPixels());
    EXPECT_EQ(getCachedBitmap(4242), missing);
    EXPECT_EQ(cachedBitmapCount(), 1);
}

TEST_F(BitmapCacheTest, LastEditorCloseEmptiesItAndALaterEditorRefillsIt) {
    getCachedBitmap(101);
    getCachedBitmap(102);
    freeBitmapCache();
    EXPECT_EQ(cachedBitmapCount(), 0);
    CDIB* again = getCachedBitmap(101);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hasPixels());
    EXPECT_EQ(cachedBitmapCount(), 1);
}

// Before the flush the strip has two references, the cache's and the view's. After it only the
// view's is left, so the count reads 1.
TEST_F(BitmapCacheTest, ABitmapAViewStillHoldsOutlivesTheCache) {
    CView view(CRect(0, 0, 10, 10));
    CDIB* strip = getCachedBitmap(102);
    view.setBackground(strip);
    freeBitmapCache();
    // Still the view's: readable (the address sanitizer run would catch a freed raster).
    EXPECT_EQ(strip->getNbReference(), 1);
    EXPECT_EQ(strip->getPixels()[3], 255);
    EXPECT_NE(getCachedBitmap(102), strip); // the cache decodes a fresh one
    // Drops the view's reference, which is the only one left on the strip.
    view.setBackground(nullptr);
}
