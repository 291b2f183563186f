/*
 * Outside Windows, window classes and child windows are bookkeeping in one process-wide table
 * under a mutex. Classes are keyed by name and module and get increasing 16-bit numbers from
 * 0xC000. Each created window is a heap record whose address is its handle. createChild needs the
 * same name and module registered first, and destroyWindow and isWindow accept only handles still
 * in the set.
 */
#ifndef _WIN32
#include "platform/rtas/rtas_window.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace rtas_window {
namespace {

struct Window {
    std::string className;
    void* parent;
};

struct Table {
    std::mutex mutex;
    std::map<std::pair<std::string, void*>, uint16_t> classes;
    std::set<Window*> windows;
    uint16_t nextAtom = 0xC000;
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

uint16_t registerClass(const char* name, void* module, uint32_t* error) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The zero placeholder lets a duplicate pair be detected without touching its number; only a
    // new pair gets the next one.
    auto [at, added] = t.classes.emplace(std::make_pair(std::string(name), module), uint16_t{0});
    if (!added) {
        *error = kErrorClassExists;
        return 0;
    }
    // The counter only grows, so a class registered again after unregisterClass gets a new number.
    at->second = t.nextAtom++;
    return at->second;
}

bool unregisterClass(const char* name, void* module) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.classes.erase(std::make_pair(std::string(name), module)) == 1;
}

bool isClassRegistered(const char* name, void* module) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.classes.count(std::make_pair(std::string(name), module)) == 1;
}

void* createChild(const char* className, const char* title, void* parent, int32_t x, int32_t y, int32_t width,
                  int32_t height, void* module, uint32_t* error) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (!parent) {
        *error = kErrorInvalidWindow;
        return nullptr;
    }
    if (t.classes.count(std::make_pair(std::string(className), module)) == 0) {
        *error = kErrorClassNotFound;
        return nullptr;
    }
    // The record keeps the class name and parent; title, position and size are dropped.
    auto* window = new Window{className, parent};
    t.windows.insert(window);
    return window;
}

void showAndUpdate(void* window) {}

bool destroyWindow(void* window) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto* w = static_cast<Window*>(window);
    // Erasing first means a pointer not in the set is never deleted, so a second destroy just
    // returns false.
    if (t.windows.erase(w) == 0)
        return false;
    delete w;
    return true;
}

bool isWindow(void* window) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.windows.count(static_cast<Window*>(window)) == 1;
}

} // namespace rtas_window
#endif
