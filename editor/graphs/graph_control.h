#pragma once
// What every graph of the editor shares: the effect it shows, its own GUI tag (kept apart from the
// kit tag, which a graph lends to each parameter it edits), the page background under it, and the
// one way a graph edits a parameter: the parameter's index as the tag, the new normalised value
// kept in 0..1, the listener told; after a step the own tag comes back and the listener hears of
// the graph once more. Gestures go to the frame's editor under the parameter's index.
//
// Index 0 in a graph's parameter tables means "no parameter": no value or gesture ever reaches
// parameter 0 from a graph.
#include "editor_framework/ncontrol.h"

#include <cstdint>

class CDIB;
class Plug;

class GraphControl : public cnControl {
public:
    GraphControl(const CRect& size, CControlListener* listener, int32_t tag, Plug* effect);
    GraphControl(const GraphControl& other) = default;

    // The kit's bookkeeping when not yet attached, then the page's pixels under the graph become
    // its background.
    bool attached(CView* parent) override;

    int32_t getOwnTag() const { return ownTag; }
    Plug* getEffect() const { return effect; }

protected:
    // The effect's normalised value of a parameter; 0 without an effect or for index 0.
    float parameterValue(int32_t index) const;
    // Sends `normalised` (kept in 0..1) to parameter `index` under its tag; nothing for index 0.
    void editParameter(int32_t index, float normalised);
    // The own tag back, the view dirty, the listener told under the own tag.
    void finishEdits();
    // Edit gestures of one parameter; nothing for index 0.
    void beginParameterEdit(int32_t index);
    void endParameterEdit(int32_t index);
    // Hands a raster of the view's size to the context at the view's place; the view is clean.
    void present(CDrawContext* context, CDIB& raster);
    // The background raster into `target` (both of the view's size).
    void copyBackgroundTo(CDIB& target) const;

    Plug* effect;
    int32_t ownTag;
};
