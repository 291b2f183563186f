/*
 * Shows a preset or mods option menu through an embedded glyph-font text that carries the current
 * entry's title. A right click, or a left click together with kApple, turns into an in-place
 * rename of that text unless the name is locked. The menu owns the text: it is made in the
 * constructor, copied with the menu, attached and removed alongside it, and released in the
 * destructor. fillPresetMenu builds the "NNN - name" entries, and nameWithoutProgramNumber strips
 * that prefix again before a rename.
 */
#include "editor/menus/preset_menu.h"

#include "core/param_enum.h"
#include "editor/controls/comp_text.h"
#include "editor_framework/cdib.h"
#include "platform/vst2/audio_effect_x.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The glyph text takes colours with red in the low byte.
int32_t swapRedBlue(int32_t c) { return ((c << 16) & 0xFF0000) | ((c >> 16) & 0xFF) | (c & 0xFF00); }

// The text is built with the tag kGUIPresetName rather than the menu's tag. A colour of 0 falls
// back to kDefaultColour before the red/blue swap. Shorten-to-fit keeps long titles inside the
// menu's rectangle.
CCompText* makeNameText(const CRect& size, CControlListener* listener, CDIB* font, int32_t colour) {
    auto* text = new CCompText(size, listener, kGUIPresetName, font, nullptr, false);
    text->setTextColour(swapRedBlue(colour ? colour : CPresetMenu::kDefaultColour));
    text->setShortenToFit(true);
    return text;
}

} // namespace

CPresetMenu::CPresetMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* font, int32_t colour)
    : COptionMenu(size, listener, tag, nullptr, nullptr, kCheckStyle),
      nameText(makeNameText(size, listener, font, colour)) {
    highlightColour = kBlackCColor;
    selectionColour = kBlackCColor;
}

// The copy gets its own text through newCopy, so each menu forgets only the text it owns.
CPresetMenu::CPresetMenu(const CPresetMenu& other)
    : COptionMenu(other),
      CHighlightControl(other),
      nameText(static_cast<CCompText*>(other.nameText->newCopy())),
      nameLocked(other.nameLocked) {}

CPresetMenu::~CPresetMenu() { nameText->forget(); }

void CPresetMenu::draw(CDrawContext* context) {
    // A value of -1 means no entry is chosen, so the text keeps whatever setName last gave it.
    if (value != -1.0f) {
        if (const char* title = getEntryTitle(currentIndex))
            nameText->setText(title);
    }
    nameText->draw(context);
    drawHighlight(context, size);
    setDirty(false);
}

CMouseEventResult CPresetMenu::onMouseDown(const CPoint& where, CButtonState buttons) {
    const bool renameClick = (buttons & kRButton) || ((buttons & kLButton) && (buttons & kApple));
    if (!nameLocked && renameClick) {
        // The entry offers the name alone: exactly the "NNN - " the menu put in front goes.
        const char* title = value != -1.0f ? getEntryTitle(currentIndex) : nullptr;
        nameText->setText(nameWithoutProgramNumber(title ? title : nameText->getText()).c_str());
        // The click goes on to the text as a left double click at the same point, and the menu
        // itself does not open.
        return nameText->onMouseDown(where, kLButton | kDoubleClick);
    }
    return COptionMenu::onMouseDown(where, buttons);
}

bool CPresetMenu::attached(CView* parent) {
    // A second attach is refused, so the text is never attached twice.
    if (isAttached())
        return false;
    const bool done = COptionMenu::attached(parent);
    nameText->attached(parent);
    return done;
}

bool CPresetMenu::removed(CView* parent) {
    if (nameText->isAttached())
        nameText->removed(parent);
    return COptionMenu::removed(parent);
}

void CPresetMenu::setValue(float val) {
    // -1 bypasses the base class so that currentIndex is -1 and draw leaves the name text alone.
    // Every other value goes to COptionMenu.
    if (val == -1.0f) {
        currentIndex = -1;
        value = -1.0f;
        setDirty();
        return;
    }
    COptionMenu::setValue(val);
}

void CPresetMenu::setName(const char* name) {
    nameText->setText(name ? name : "");
    setDirty();
}

bool CPresetMenu::isTypeOf(const char* type) const {
    return kitTypeIs(type, "CPresetMenu") || COptionMenu::isTypeOf(type);
}

void fillPresetMenu(AudioEffectX* effect, COptionMenu* menu) {
    if (!menu)
        return;
    menu->removeAllEntry();
    if (effect) {
        // Program indices start at 0 but the labels start at 1: program 0 becomes "001 - " and its
        // name, program 11 becomes "012 - ". The zeroed buffer gives an empty name after the
        // prefix for a program the effect leaves unnamed.
        for (VstInt32 i = 0; i < effect->getAeffect()->numPrograms; ++i) {
            char name[64] = {};
            effect->getProgramNameIndexed(0, i, name, sizeof name);
            char entry[80];
            std::snprintf(entry, sizeof entry, "%03d - %s", static_cast<int>(i + 1), name);
            menu->addEntry(entry);
        }
    }
    menu->setDirty();
}

std::string nameWithoutProgramNumber(const char* title) {
    if (!title)
        return {};
    const auto digit = [&](int i) { return std::isdigit(static_cast<unsigned char>(title[i])) != 0; };
    // A prefix needs three digits followed by " - ". "012 - Pad" gives "Pad", while "12 - Pad" and
    // "012-Pad" come back whole.
    if (std::strlen(title) >= 6 && digit(0) && digit(1) && digit(2) && std::strncmp(title + 3, " - ", 3) == 0)
        return title + 6;
    return title;
}
