// The product's own layout element names: one row per name, each building its view from the
// element's rectangle, tag and attributes. Names compare without regard to letter case; a name
// that is not here answers null and the loader skips the element.
#include "editor/plug_ed.h"

#include "core/global_settings.h"
#include "core/param_enum.h"
#include "core/param_enum_registry.h"
#include "core/plug.h"
#include "editor/controls/comp_buttons.h"
#include "editor/controls/comp_knob.h"
#include "editor/controls/comp_text.h"
#include "editor/graphs/detector_graph.h"
#include "editor/graphs/eq_graph.h"
#include "editor/graphs/response_graphs.h"
#include "editor/graphs/time_plot.h"
#include "editor/menus/option_menus.h"
#include "editor/menus/preset_menu.h"
#include "editor/meter/n_vu.h"
#include "editor/pages/n_advanced_parameter.h"
#include "editor/pages/n_page.h"
#include "editor/pages/n_page_label.h"
#include "editor/pages/n_page_select.h"
#include "editor/pages/n_param_box.h"
#include "editor/windows/mod_save_window.h"
#include "editor/windows/setup_window.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/cg_view_container.h"
#include "platform/vstgui/cparam_display.h"

#include <cctype>
#include <cstring>

namespace {

// What a row is given: the loader's arguments, the editor and its effect.
struct ViewArgs {
    // Filled by createCustomView: editor is the PlugEd itself and plug is its plug dereferenced,
    // so a known name can only be built while the editor has a plug.
    PlugEd& editor;
    Plug& plug;
    CRect rect;
    CControlListener* listener;
    int32_t tag;
    CGFrame* frame;
    CPoint offset;
    CPoint handleOffset;
    // The element's attribute list, passed unchanged to the editor's readers by every helper
    // below; what an absent attribute yields is up to those readers.
    const char* const* attributes;

    const char* text(const char* attribute) const { return editor.getStringAttribute(attributes, attribute); }
    int32_t integer(const char* attribute) const { return editor.getIntAttribute(attributes, attribute); }
    int32_t hex(const char* attribute) const { return editor.getHexAttribute(attributes, attribute); }
    bool boolean(const char* attribute) const { return editor.getBoolAttribute(attributes, attribute); }
    CDIB* bitmap(const char* attribute) const { return editor.getBitmapAttribute(attributes, attribute); }
    // An enum name looked up to its number; -1 when absent or unknown.
    int32_t tagOf(const char* attribute) const {
        const char* value = text(attribute);
        return value ? paramIdForName(value) : -1;
    }
};

using Build = CView* (*)(const ViewArgs&);

// A name and its builder; the table's lambdas capture nothing, which is what lets them convert to
// the plain function pointer Build.
struct Row {
    const char* name;
    Build build;
};

// The page parameter the parameter boxes, detail rows and graphs switch.
constexpr int32_t kPageTag = kGUIPageChange;

// Scanned front to back with a case-blind compare, so of two names that differ only in case the
// earlier row always wins; the order also fixes the indices productElementName reports.
const Row kRows[] = {
    {"nCGViewContainer",
     [](const ViewArgs& a) -> CView* { return new nCGViewContainer(a.rect, a.frame, a.boolean("hide")); }},
    {"TextLabel",
     [](const ViewArgs& a) -> CView* {
         // Text comes from "txt"; colour, font and transparency are fixed here rather than read
         // from attributes.
         auto* label = new CTextLabel(a.rect, a.text("txt"));
         label->setFontColor(kWhiteCColor);
         label->setFont(kNormalFontSmall);
         label->setTransparency(true);
         return label;
     }},
    {"CCompKnob",
     [](const ViewArgs& a) -> CView* { return new CCompKnob(a.rect, a.listener, a.tag, getCachedBitmap(700)); }},
    {"CCompKnobG",
     [](const ViewArgs& a) -> CView* {
         // The three knob rows share cached bitmap 700; G adds 701, and Q adds the "q" text and
         // the effect.
         return new CCompKnobG(a.rect, a.listener, a.tag, getCachedBitmap(700), getCachedBitmap(701));
     }},
    {"CCompKnobQ",
     [](const ViewArgs& a) -> CView* {
         return new CCompKnobQ(a.rect, a.listener, a.tag, getCachedBitmap(700), a.text("q"), &a.plug);
     }},
    {"CCompText",
     [](const ViewArgs& a) -> CView* {
         // CCompText and CCompTextS build the same class and differ only in the cached bitmap (102
         // against 101); TextDisplay reuses the class without an editor.
         return new CCompText(a.rect, a.listener, a.tag, getCachedBitmap(102), &a.editor, true);
     }},
    {"CCompTextG",
     [](const ViewArgs& a) -> CView* {
         return new CCompTextG(a.rect, a.listener, a.tag, getCachedBitmap(102), &a.editor, true);
     }},
    {"CCompTextS",
     [](const ViewArgs& a) -> CView* {
         return new CCompText(a.rect, a.listener, a.tag, getCachedBitmap(101), &a.editor, true);
     }},
    {"SOptionMenu",
     [](const ViewArgs& a) -> CView* {
         // Items are added from "txt" after construction; alttag goes through tagOf alone, with no
         // integer fallback as in BandButton, so anything but a known enum name gives -1.
         auto* menu = new SOptionMenu(a.rect, a.listener, a.tag, a.bitmap("background"), a.tagOf("alttag"));
         fillMenuFromText(menu, a.text("txt"));
         return menu;
     }},
    {"CopyToMenu",
     [](const ViewArgs& a) -> CView* {
         auto* menu = new CopyToMenu(a.rect, a.listener, a.tag, a.bitmap("background"));
         fillMenuFromText(menu, a.text("txt"));
         return menu;
     }},
    {"nVU", [](const ViewArgs& a) -> CView* { return new nVU(a.rect, a.listener, a.tag, a.bitmap("font")); }},
    {"nPage",
     [](const ViewArgs& a) -> CView* {
         return new nPage(a.rect, a.frame, a.bitmap("background"), a.integer("pagenumber"), a.tag);
     }},
    {"nDraggablePage",
     [](const ViewArgs& a) -> CView* {
         return new nDraggablePage(a.rect, a.frame, a.bitmap("background"), a.integer("pagenumber"), a.tag);
     }},
    {"nPageSelect",
     [](const ViewArgs& a) -> CView* { return new nPageSelect(a.rect, a.listener, a.tag, a.integer("val")); }},
    {"CPresetMenu",
     [](const ViewArgs& a) -> CView* {
         return new CPresetMenu(a.rect, a.listener, a.tag, a.bitmap("font"), a.hex("colour"));
     }},
    {"BandButton",
     [](const ViewArgs& a) -> CView* {
         // The alternate tag is an enum name like every tag, or a number.
         const int32_t alternate = a.tagOf("alttag") >= 0 ? a.tagOf("alttag") : a.integer("alttag");
         // alternate is the enum lookup when that gives 0 or more, else the attribute read again
         // as an integer; num is read as an integer too.
         return new CBandButton(a.rect, a.listener, a.tag, alternate, a.integer("num"), a.bitmap("background"));
     }},
    {"TextDisplay",
     [](const ViewArgs& a) -> CView* {
         // A display only: no editor, the false flag, and mouse input switched off.
         auto* display = new CCompText(a.rect, a.listener, a.tag, getCachedBitmap(101), nullptr, false);
         display->setMouseEnabled(false);
         return display;
     }},
    {"SetupWindow",
     [](const ViewArgs& a) -> CView* {
         // No tag is passed because SetupWindow fixes its own; the default bank path comes from
         // the plug and the preferences from the shared GlobalSettings instance.
         return new SetupWindow(a.rect, a.listener, &a.plug, a.plug.getBankPath(), GlobalSettings::instance());
     }},
    {"DynamicResponse",
     [](const ViewArgs& a) -> CView* { return new DynamicResponse(a.rect, a.listener, a.tag, &a.plug); }},
    {"TimeResponse", [](const ViewArgs& a) -> CView* { return new TimeResponse(a.rect, a.listener, a.tag, &a.plug); }},
    {"nPageLabel",
     [](const ViewArgs& a) -> CView* { return new nPageLabel(a.rect, a.listener, a.tag, getCachedBitmap(304)); }},
    {"TimePlot",
     [](const ViewArgs& a) -> CView* { return new TimePlot(a.rect, a.listener, a.tag, &a.plug, a.bitmap("super")); }},
    {"ParamBox",
     [](const ViewArgs& a) -> CView* {
         // The element's tag is not used here: the box gets kPageTag and the element's pageval
         // instead.
         return new nParamBox(a.rect, a.frame, a.listener, a.integer("pageval"), getCachedBitmap(202), kPageTag);
     }},
    {"AdvancedParam",
     [](const ViewArgs& a) -> CView* {
         // The rectangle is fixed at 101 by 74 from the origin, so the element's own rect is
         // ignored for this name; AdvancedParam2 below does pass a.rect.
         return new nAdvancedParameter(CRect(0, 0, 101, 74), a.listener, a.tag, getCachedBitmap(101), &a.editor,
                                       a.text("name"));
     }},
    {"AdvancedParam2",
     [](const ViewArgs& a) -> CView* {
         return new nAdvancedParameter2(a.rect, a.listener, a.tag, getCachedBitmap(101), &a.editor, a.text("name"),
                                        getCachedBitmap(302), kPageTag);
     }},
    {"EQGraph",
     [](const ViewArgs& a) -> CView* {
         // base and num are read as integers; like DetectorGraph, the graph is tied to kPageTag
         // and the element's pageval.
         return new EQGraph(a.rect, a.listener, a.tag, &a.plug, getCachedBitmap(101), a.integer("base"),
                            a.integer("num"), kPageTag, a.integer("pageval"));
     }},
    {"DetectorGraph",
     [](const ViewArgs& a) -> CView* {
         return new DetectorGraph(a.rect, a.listener, a.tag, &a.plug, getCachedBitmap(101), kPageTag,
                                  a.integer("pageval"));
     }},
    {"ModSaveWindow", [](const ViewArgs& a) -> CView* { return new ModSaveWindow(a.rect, a.listener, &a.editor); }},
    {"nCompButton",
     [](const ViewArgs& a) -> CView* {
         // The only row that uses the loader's offset; heightofoneimage is passed as read.
         return new nCompButton(a.rect, a.listener, a.tag, a.bitmap("background"), a.integer("heightofoneimage"),
                                a.offset);
     }},
};

// Case-blind equality: bytes go to tolower through unsigned char, since a negative char value
// other than EOF is undefined for it.
bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Both strings must end together: "nPage" against "nPageSelect" leaves 'S' unread, so they
    // differ instead of matching as a prefix.
    return *a == *b;
}

} // namespace

// A linear scan; the first matching row's builder makes the view, and an unmatched name builds
// nothing.
CView* PlugEd::createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                                CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                                const char* const* attributes) {
    // Checked first because sameName dereferences both strings.
    if (!name)
        return nullptr;
    // ViewArgs is made only on a match, so *plug is touched for known names and never for unknown
    // ones.
    for (const Row& row : kRows)
        if (sameName(row.name, name))
            return row.build(ViewArgs{*this, *plug, rect, listener, tag, frame, offset, handleOffset, attributes});
    return nullptr;
}

// The names the table knows, in table order (for tests and tools).
int32_t productElementCount() { return static_cast<int32_t>(sizeof kRows / sizeof kRows[0]); }

// Any index outside 0 to count - 1 answers null instead of reading past the table; an index equal
// to productElementCount() gives null.
const char* productElementName(int32_t index) {
    return index >= 0 && index < productElementCount() ? kRows[index].name : nullptr;
}
