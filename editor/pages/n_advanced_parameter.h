#pragma once
// Advanced rows: one parameter each, as a bar of 44 segments with its value text (continuous
// parameters) or as a row of option labels (parameters of up to four steps, and named options
// that fit side by side, such as the compare rows A to H). A stepped parameter with more named
// options than the row holds keeps the bar and shows the current option's name as its value. nAdvancedParameter
// lives in the parameter boxes of the overview; nAdvancedParameter2 on the detail pages, over the
// detail page's background, where a double click on its name goes back to the overview.
#include "editor_framework/glyph_font.h"
#include "editor_framework/ncontrol.h"
#include "editor_framework/ncontrol_mouse.h"

class PlugEd;

class nAdvancedParameter : public nControl, public nControlMouse {
public:
    // name: the row's title, or null/empty for the parameter's own name.
    nAdvancedParameter(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, PlugEd* editor,
                       const char* name);
    nAdvancedParameter(const nAdvancedParameter& other);
    ~nAdvancedParameter() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseUp(const CPoint& where, CButtonState buttons) override;
    CMouseEventResult onMouseMoved(const CPoint& where, CButtonState buttons) override;
    bool onWheel(const CPoint& where, float distance, CButtonState buttons) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    void setValue(float value) override;
    void setWheelInc(float value) override;
    void setHideMouse(bool hide) override;

    bool isDiscrete() const { return discrete; }
    const char* getName() const { return name; }
    CControl* getValueText() const { return valueText; }
    // The option labels of a discrete row and which one is current (-1 none).
    int32_t optionCount() const;
    void optionLabel(int32_t option, char* text, std::size_t size) const;
    int32_t currentOption() const;
    // Where the label of an option is drawn (view coordinates): centred in the share of the row
    // a press picks it in.
    CRect optionBox(int32_t option) const;

    // Layout offsets from the row's top.
    int32_t textY = 19;
    int32_t barY = 38;
    int32_t nameY = 8;
    int32_t optionsY = 30;

    static constexpr int32_t kSegments = 44;
    static constexpr int32_t kOnColour = 0xFFFFFF;
    // Unlit segments and options (red 0x6F, green 0x51, blue 0x2A).
    static constexpr int32_t kOffColour = 0x2A516F;

protected:
    void placeValueText();
    // Every option label fits its share of the row with room to spare.
    bool optionsFit() const;
    // The value text's background from the row's own background copy.
    virtual void fillValueTextBackground();

    CControl* valueText = nullptr;
    PlugEd* editor;
    GlyphFont font;
    // The same glyphs measured by their ink, so short option labels sit closer than read-outs.
    GlyphFont optionFont;
    char name[32] = {};
    int32_t steps = 0;
    bool namedOptions = false; // the parameter names each of its two or more options
    bool discrete = false;
    bool mouseInText = false;
    float dragStartValue = -1.0f;
    CButtonState dragButtons = 0;
};

class nAdvancedParameter2 : public nAdvancedParameter {
public:
    nAdvancedParameter2(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, PlugEd* editor,
                        const char* name, CDIB* backgroundBitmap, int32_t pageTag);

    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool attached(CView* parent) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    void fillValueTextBackground() override;

private:
    CDIB* backgroundBitmap; // owned by the bitmap cache
    int32_t pageTag;
};
