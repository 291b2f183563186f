#pragma once
// The preset menu and the mods menu: an option menu whose face is its current entry's title in a
// glyph font (an embedded value text), with the host's highlight outline. A right click (or a click
// with the Mac control key) renames the current program through that text instead of opening the
// menu, unless renaming is locked (the mods menu). fillPresetMenu lists the bank's programs.
#include "editor_framework/highlight_control.h"
#include "platform/vstgui/coption_menu.h"

#include <string>

class AudioEffectX;
class CCompText;
class CDIB;

class CPresetMenu : public COptionMenu, public CHighlightControl {
public:
    // colour: 0xRRGGBB of the title (0 for the default 0x8496A5); font: the glyph font bitmap.
    CPresetMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* font, int32_t colour);
    CPresetMenu(const CPresetMenu& other);
    ~CPresetMenu() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(const CPoint& where, CButtonState buttons) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    // -1: no entry chosen (the name last given by setName stays on show); otherwise the kit's.
    void setValue(float val) override;

    void setNameLocked(bool locked) { nameLocked = locked; }
    bool isNameLocked() const { return nameLocked; }
    void setName(const char* name);
    CCompText* getNameText() const { return nameText; }

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CPresetMenu(*this); }

    static constexpr int32_t kDefaultColour = 0x8496A5;

private:
    CCompText* nameText;
    bool nameLocked = false;
};

// Every entry replaced by one per program: "001 - " and its name, "002 - " ... Nothing for null.
void fillPresetMenu(AudioEffectX* effect, COptionMenu* menu);

// The program name a rename starts from: the title without exactly a leading "NNN - "; every other
// title as it is (a name such as "808 - Kick" keeps its number).
std::string nameWithoutProgramNumber(const char* title);
