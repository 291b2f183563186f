#pragma once
// The process-wide cache of the editor's PNG bitmap resources: each is decoded once, at its first
// use, and shared by every view and editor. Used on the user-interface thread only.
#include <cstdint>

class CDIB;

// The raster of that resource number, decoded on first use; null for 0. A number without a
// resource is cached like any other and gives a raster without pixels. The caller takes no
// reference: the raster lives until freeBitmapCache.
CDIB* getCachedBitmap(int32_t number);

// Called when the last editor of the process goes away: the cache drops its reference on every
// raster and empties itself; a later editor fills it again. A raster that a view still holds
// lives on until that view lets go of it.
void freeBitmapCache();

// How many resource numbers the cache holds.
int32_t cachedBitmapCount();
