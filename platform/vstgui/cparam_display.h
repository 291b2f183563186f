#pragma once
// Text displays. CParamDisplay shows its value as text (through a conversion function, or with two
// decimals) over its background bitmap or back colour, framed, in its font and font colour and
// horizontal alignment; style bits leave parts out (kNoDrawStyle, kNoTextStyle, kNoFrame) or add a
// shadow (kShadowText). CTextLabel shows a fixed text instead of the value.
#include "platform/vstgui/ccolor.h"
#include "platform/vstgui/ccontrol.h"
#include "platform/vstgui/cdraw_context.h"

class CParamDisplay : public CControl {
public:
    // Writes the text of a value into a buffer of at least 256 characters.
    using StringConvert = void (*)(float value, char* text);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;

    void setFont(CFont f) {
        font = f;
        setDirty();
    }
    CFont getFont() const { return font; }
    void setFontColor(const CColor& c) {
        fontColor = c;
        setDirty();
    }
    const CColor& getFontColor() const { return fontColor; }
    void setBackColor(const CColor& c) {
        backColor = c;
        setDirty();
    }
    const CColor& getBackColor() const { return backColor; }
    void setFrameColor(const CColor& c) {
        frameColor = c;
        setDirty();
    }
    const CColor& getFrameColor() const { return frameColor; }
    void setShadowColor(const CColor& c) {
        shadowColor = c;
        setDirty();
    }
    void setHoriAlign(CHoriTxtAlign align) {
        horiTxtAlign = align;
        setDirty();
    }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    void setStringConvert(StringConvert convert) {
        stringConvert = convert;
        setDirty();
    }
    // Transparent: neither background, back colour nor frame is drawn behind the text.
    void setTransparency(bool transparent) override {
        CControl::setTransparency(transparent);
        setDirty();
    }
    void setStyle(int32_t s) {
        style = s;
        setDirty();
    }
    int32_t getStyle() const { return style; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    // Background (or back colour), frame and text in the view's rectangle.
    void drawText(CDrawContext* context, const char* text);

    CFont font = kNormalFont;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    StringConvert stringConvert = nullptr;
    int32_t style;
};

class CTextLabel : public CParamDisplay {
public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;
    // Up to 255 characters are kept.
    void setText(const char* text);
    const char* getText() const { return text; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

private:
    char text[256] = {};
};

// Copies text into a buffer of `capacity` bytes, cut and always terminated (null gives "").
void copyKitText(char* to, const char* from, std::size_t capacity);
