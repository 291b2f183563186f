#pragma once
// What applying a mod needs of the editor: its effect, the editor's own state behind the UI tags a
// mod may carry, and where to show which mod was applied. The product editor implements it.
#include <cjson/cJSON.h>

#include <cstdint>

class AudioEffect;

class ModTarget {
public:
    virtual ~ModTarget() = default;
    // The effect whose parameters a mod changes; null changes nothing.
    virtual AudioEffect* getModEffect() = 0;
    // The editor's own value behind a UI tag of a mod (kGUIMode, kGUIPageChange, kGUIVUZoom,
    // kGUIAdvancedPage1-12), already brought into range. The parameter change of that tag follows.
    virtual void setModUiState(int32_t tag, int32_t value) = 0;
    // A mod was applied: its node in the mods tree (null when it is not in the tree, as a mod
    // loaded from a file) and its title, which the mods menu shows.
    virtual void modApplied(const cJSON* node, const char* title) = 0;
};
