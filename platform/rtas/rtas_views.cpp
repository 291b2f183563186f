/*
 * Keeps a process-wide map from kind names to view factories, guarded by one mutex, and builds a
 * root view's sub-views through it. AddView takes the kind out of a description, asks the registry
 * for a new view, gives it bounds and takes ownership. Draw passes the rectangle to each sub-view
 * in the order they were added.
 */
#include "platform/rtas/rtas_views.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Guards every read and write of the registry map.
std::mutex registryMutex;
std::map<std::string, RTAS_ViewFactory>& registry() {
    // A function-local static is built on first use, so it exists before any module's registration
    // call, whatever order static initialisation runs in.
    static std::map<std::string, RTAS_ViewFactory> kinds;
    return kinds;
}

// The kind of a description "!Kind[...]": the text between '!' and '['.
std::string kindOf(const char* description) {
    if (!description || description[0] != '!')
        return {};
    const char* end = std::strchr(description, '[');
    return end ? std::string(description + 1, end) : std::string(description + 1);
}

} // namespace

void RTAS_RegisterViewKind(const char* kind, RTAS_ViewFactory factory) {
    if (!kind)
        return;
    std::lock_guard lock(registryMutex);
    // Registering the same kind a second time replaces the earlier factory.
    registry()[kind] = factory;
}

void RTAS_UnregisterViewKinds() {
    std::lock_guard lock(registryMutex);
    registry().clear();
}

CPlugInView* RTAS_MakeView(const char* kind) {
    RTAS_ViewFactory factory = nullptr;
    {
        std::lock_guard lock(registryMutex);
        // A null kind counts as not found, since no std::string key can be built from null.
        const auto found = kind ? registry().find(kind) : registry().end();
        if (found != registry().end())
            factory = found->second;
    }
    // The factory runs outside the lock, so it can register kinds itself without deadlocking on
    // the non-recursive mutex.
    return factory ? factory() : nullptr;
}

CPlugInView* CNoResourceView::AddView(const char* description, int16_t x, int16_t y, int16_t width, int16_t height) {
    // The view is owned at once, so it is freed if SetBounds throws.
    std::unique_ptr<CPlugInView> view(RTAS_MakeView(kindOf(description).c_str()));
    if (!view)
        return nullptr;
    RTAS_Rect rect;
    rect.left = x;
    rect.top = y;
    // Right and bottom are position plus size, e.g. x 10 and width 50 give right 60, narrowed back
    // to int16_t.
    rect.right = static_cast<int16_t>(x + width);
    rect.bottom = static_cast<int16_t>(y + height);
    view->SetBounds(rect);
    subViews.push_back(std::move(view));
    return subViews.back().get();
}

CPlugInView* CNoResourceView::GetSubView(int32_t index) const {
    // Any index outside 0..count-1, negative ones included, answers null.
    return index >= 0 && index < GetSubViewCount() ? subViews[static_cast<std::size_t>(index)].get() : nullptr;
}

void CNoResourceView::Draw(const RTAS_Rect& rect) {
    for (const auto& view : subViews)
        view->Draw(rect);
}
