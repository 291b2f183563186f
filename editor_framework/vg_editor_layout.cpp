// The layout side of the editor base: parsing the layout text, the stock elements and the
// attribute readers.
#include "editor_framework/vg_editor.h"

#include "core/param_enum_registry.h"
#include "editor_framework/bitmap_cache.h"
#include "editor_framework/cdib.h"
#include "editor_framework/cg_frame.h"
#include "editor_framework/cg_view_container.h"
#include "editor_framework/xml_attributes.h"
#include "editor_framework/xml_parser.h"
#include "platform/vstgui/cbutton.h"
#include "platform/vstgui/cknob.h"
#include "platform/vstgui/cmovie_bitmap.h"
#include "platform/vstgui/coption_menu.h"
#include "platform/vstgui/cparam_display.h"
#include "platform/vstgui/cslider.h"
#include "platform/vstgui/csplash_screen.h"
#include "platform/vstgui/cswitch.h"
#include "platform/vstgui/ctext_edit.h"
#include "platform/vstgui/cvu_meter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The stock element kinds that createStockView builds; none marks a name it leaves to
// createCustomView. The kinds ending in 2 are built with extra counts or sizes read from the
// element (subpixmaps, heightofoneimage, maxpositions, rangehandle) in place of the plain
// constructor.
enum class Stock {
    none,
    viewContainer,
    onOffButton,
    paramDisplay,
    textLabel,
    textEdit,
    optionMenu,
    knob,
    animKnob,
    animKnob2,
    verticalSwitch,
    horizontalSwitch,
    verticalSwitch2,
    horizontalSwitch2,
    rockerSwitch,
    rockerSwitch2,
    movieBitmap,
    movieBitmap2,
    movieButton,
    movieButton2,
    autoAnimation,
    autoAnimation2,
    slider,
    slider2,
    verticalSlider,
    verticalSlider2,
    horizontalSlider,
    horizontalSlider2,
    kickButton,
    kickButton2,
    splashScreen,
    vuMeter,
};

struct StockName {
    const char* name;
    Stock kind;
};

// Element name to kind, scanned in order by stockKind. Matching ignores letter case, so "cknob"
// and "CKNOB" both give Stock::knob. A name found nowhere here goes to createCustomView.
constexpr StockName kStockNames[] = {
    {"CGViewContainer", Stock::viewContainer},
    {"COnOffButton", Stock::onOffButton},
    {"CParamDisplay", Stock::paramDisplay},
    {"CTextLabel", Stock::textLabel},
    {"CTextEdit", Stock::textEdit},
    {"COptionMenu", Stock::optionMenu},
    {"CKnob", Stock::knob},
    {"CAnimKnob", Stock::animKnob},
    {"CAnimKnob2", Stock::animKnob2},
    {"CVerticalSwitch", Stock::verticalSwitch},
    {"CHorizontalSwitch", Stock::horizontalSwitch},
    {"CVerticalSwitch2", Stock::verticalSwitch2},
    {"CHorizontalSwitch2", Stock::horizontalSwitch2},
    {"CRockerSwitch", Stock::rockerSwitch},
    {"CRockerSwitch2", Stock::rockerSwitch2},
    {"CMovieBitmap", Stock::movieBitmap},
    {"CMovieBitmap2", Stock::movieBitmap2},
    {"CMovieButton", Stock::movieButton},
    {"CMovieButton2", Stock::movieButton2},
    {"CAutoAnimation", Stock::autoAnimation},
    {"CAutoAnimation2", Stock::autoAnimation2},
    {"CSlider", Stock::slider},
    {"CSlider2", Stock::slider2},
    {"CVerticalSlider", Stock::verticalSlider},
    {"CVerticalSlider2", Stock::verticalSlider2},
    {"CHorizontalSlider", Stock::horizontalSlider},
    {"CHorizontalSlider2", Stock::horizontalSlider2},
    {"CKickButton", Stock::kickButton},
    {"CKickButton2", Stock::kickButton2},
    {"CSplashScreen", Stock::splashScreen},
    {"CVuMeter", Stock::vuMeter},
};

// Folds ASCII A–Z only; every other byte, including non-ASCII, must match exactly.
bool sameIgnoringCase(const char* a, const char* b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    // After the loop at least one string has ended, and they match only when both have, so
    // "CSlider" never matches "CSlider2".
    return *a == *b;
}

// First match wins; no two names here are equal ignoring case, so at most one entry can match.
Stock stockKind(const char* name) {
    for (const StockName& entry : kStockNames)
        if (sameIgnoringCase(entry.name, name))
            return entry.kind;
    return Stock::none;
}

// Positions and sizes beyond what an editor window can show (its rectangle is 16-bit); the kit's
// coordinate sums stay far from overflow below it.
constexpr CCoord kLayoutLimit = 32767;

// The bound is symmetric: 32767 and -32767 pass, while 32768 and -32768 are outside.
bool outsideLayoutRange(CCoord value) { return value > kLayoutLimit || value < -kLayoutLimit; }

// Reads an element's values and says on standard error what it had to mend, so a faulty layout
// shows what is wrong while the rest still builds.
class ElementReader {
public:
    // Holds the element's attribute table only while createStockView runs. The parsed tree those
    // attributes belong to is freed by buildLayout after the build.
    ElementReader(VGEditor& editor, const char* element, int32_t tag, const char* const* attributes, const CRect& rect)
        : editor(editor),
          element(element),
          tag(tag),
          attributes(attributes),
          rect(rect) {}

    // Goes through the editor's virtual reader, so a subclass that overrides getIntAttribute
    // changes what stock elements read too.
    int32_t integer(const char* name) { return editor.getIntAttribute(attributes, name); }

    // A bitmap the element names by number: a number without a usable picture is reported and
    // the view is made with the empty raster, which draws nothing.
    CDIB* bitmap(const char* name) {
        // The number is read separately so the report can name it; 0 means the element asked for
        // no bitmap and is never reported.
        const int32_t number = integer(name);
        CDIB* dib = editor.getBitmapAttribute(attributes, name);
        // For example, background="7" where resource 7 yields no pixels is reported, and whatever
        // came back (null or an empty raster) is still handed to the view.
        if (number != 0 && (!dib || !dib->hasPixels()))
            report("bitmap %d is missing or empty", number);
        return dib;
    }

    // A frame count or position count below 1 is read as 1: the element shows one frame.
    int32_t count(const char* name) {
        // For example, subpixmaps="0" or "-3" is reported and becomes 1.
        const int32_t n = integer(name);
        if (n >= 1)
            return n;
        report("%s=%d read as 1", name, n);
        return 1;
    }

    // A frame height below 1 is read as the view's height: the element shows one frame.
    CCoord frameHeight() {
        // For example, a view 40 high with heightofoneimage="0" is reported and gets a frame
        // height of 40, one view's worth.
        const int32_t h = integer("heightofoneimage");
        if (h >= 1)
            return h;
        report("heightofoneimage=%d read as the view height %d", h, rect.height());
        return rect.height();
    }

    template <class... Args>
    void report(const char* format, Args... args) {
        // Each line names the element and tag so reports from many elements can be told apart. The
        // format and arguments go straight to fprintf, so callers must pass types that match it.
        std::fprintf(stderr, "Layout element %s (tag %d): ", element, tag);
        std::fprintf(stderr, format, args...);
        std::fputc('\n', stderr);
    }

private:
    VGEditor& editor;
    const char* element;
    int32_t tag;
    const char* const* attributes;
    CRect rect;
};

} // namespace

// loadResourceCopy answers true when the resource is absent, with nothing allocated, so returning
// leaves the frame untouched. Otherwise the copy is built from and then freed here, once
// buildLayout has returned.
void VGEditor::loadLayoutResource(const char* name) {
    char* text = nullptr;
    int32_t length = 0;
    if (loadResourceCopy(name, "xml", &text, &length))
        return;
    buildLayout(text, length);
    delete[] text;
}

void VGEditor::buildLayout(char* text, int32_t length) {
    // Without a frame there is nothing to add views to, and empty text has nothing to parse. Both
    // cases return before layoutBuilt and the registry rebuild.
    if (!text || length <= 0 || !frame)
        return;
    // A null root is reported as a memory shortage and no views are built, but layoutBuilt and the
    // registry rebuild below still run.
    if (XmlNode* root = parseXml(text, static_cast<size_t>(length))) {
        const char* error = xmlError(root);
        // An error message does not stop the build: the elements read before the error are built,
        // so a faulty layout still shows its valid part.
        if (error && *error)
            std::fprintf(stderr, "%s\n", error);
        // The top-level elements are the root's children. The frame is passed both as the frame
        // and as their first parent, and this editor listens to every control.
        buildViews(root->child, getFrame(), getFrame(), this);
        freeXml(root);
    } else {
        std::fprintf(stderr, "Layout not built: no memory to parse it\n");
    }
    // The hook runs before the registry is rebuilt, so controls a subclass adds there get
    // registered too.
    layoutBuilt();
    rebuildControlRegistry();
}

void VGEditor::buildViews(XmlNode* first, CGFrame* frame, CViewContainer* parent, CControlListener* listener) {
    // Siblings are walked through ordered, in document order, and nesting is followed by
    // recursion, so the recursion depth equals the XML nesting depth.
    for (XmlNode* node = first; node; node = node->ordered) {
        const char* const* attributes = node->attributes;
        const char* name = node->name ? node->name : "";
        const char* tagName = getStringAttribute(attributes, "tag");
        // Without a tag attribute the element gets tag -1; otherwise the name is resolved through
        // paramIdForName.
        const int32_t tag = tagName ? paramIdForName(tagName) : -1;
        const CCoord x = getIntAttribute(attributes, "x");
        const CCoord y = getIntAttribute(attributes, "y");
        const CCoord width = getIntAttribute(attributes, "width");
        const CCoord height = getIntAttribute(attributes, "height");
        // Skipping uses continue before any child is visited, so a rejected element drops its
        // whole subtree.
        if (width < 0 || height < 0) {
            std::fprintf(stderr, "Layout element %s (tag %d): negative size %d x %d, skipped\n", name, tag, width,
                         height);
            continue;
        }
        // With every value within ±32767, x + width stays within ±65534. For example, x=10, y=20,
        // width=30, height=40 gives the rect (10, 20, 40, 60).
        if (outsideLayoutRange(x) || outsideLayoutRange(y) || outsideLayoutRange(width) || outsideLayoutRange(height)) {
            std::fprintf(stderr, "Layout element %s (tag %d): position %d, %d or size %d x %d out of range, skipped\n",
                         name, tag, x, y, width, height);
            continue;
        }
        const CRect rect(x, y, x + width, y + height);
        // Two offsets: xoff/yoff become offset, passed to most stock views; offsetx/offsety become
        // handleOffset, which only the sliders ending in 2 use.
        const CPoint offset(getIntAttribute(attributes, "xoff"), getIntAttribute(attributes, "yoff"));
        const CPoint handleOffset(getIntAttribute(attributes, "offsetx"), getIntAttribute(attributes, "offsety"));

        bool stock = false;
        // stock depends on the name alone, so the custom factory is asked only for non-stock
        // names. A null view from either factory skips the element and all its children.
        CView* view = createStockView(name, rect, listener, tag, frame, offset, handleOffset, attributes, stock);
        if (!stock)
            view = createCustomView(name, rect, listener, tag, frame, offset, handleOffset, attributes);
        if (!view)
            continue;
        // Nested calls always pass the container just made, so only a top-level call can arrive
        // here without a parent.
        if (!parent) {
            std::fprintf(stderr, "Something very odd happened. name=%s, tag=%d\n", name, tag);
            // Nothing would ever own it.
            view->forget();
            continue;
        }
        parent->addView(view);
        // A view that is not a container is kept, but its child elements are dropped with a
        // message.
        if (!node->child)
            continue;
        if (auto* container = dynamic_cast<CViewContainer*>(view))
            buildViews(node->child, frame, container, listener);
        else
            std::fprintf(
                stderr,
                "XML is wrong! Trying to add child controls to a non ViewContainer class. Did you forget a /?\n");
    }
}

// The reader is made before the switch so that every bitmap and count report carries this
// element's name and tag. style is read for every kind, even those that ignore it.
CView* VGEditor::createStockView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                                 CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                                 const char* const* attributes, bool& stock) {
    const Stock kind = stockKind(name);
    // Every kind except none returns a new view below, so a stock name never falls through to the
    // custom factory.
    stock = kind != Stock::none;
    ElementReader in(*this, name, tag, attributes, rect);
    const int32_t style = getIntAttribute(attributes, "style");
    switch (kind) {
    case Stock::none:
        return nullptr;
    case Stock::viewContainer: {
        auto* container = new CGViewContainer(rect, frame, in.bitmap("background"));
        // The container is hidden only when hide reads true; otherwise it keeps the kit's default
        // visibility.
        if (getBoolAttribute(attributes, "hide"))
            container->setHide(true);
        return container;
    }
    case Stock::onOffButton:
        return new COnOffButton(rect, listener, tag, in.bitmap("background"), style);
    case Stock::paramDisplay:
        return new CParamDisplay(rect, in.bitmap("background"), style);
    case Stock::textLabel:
        return new CTextLabel(rect, getStringAttribute(attributes, "txt"), in.bitmap("background"), style);
    case Stock::textEdit:
        return new CTextEdit(rect, listener, tag, getStringAttribute(attributes, "txt"), in.bitmap("background"),
                             style);
    case Stock::optionMenu:
        return new COptionMenu(rect, listener, tag, in.bitmap("background"), in.bitmap("bgclicked"), style);
    case Stock::knob:
        return new CKnob(rect, listener, tag, in.bitmap("background"), in.bitmap("handle"), offset);
    case Stock::animKnob:
        return new CAnimKnob(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::animKnob2: {
        // Reading background into a local first makes its report come before those of subpixmaps
        // and heightofoneimage. The order between those two follows C++ argument evaluation, which
        // is unspecified.
        CDIB* background = in.bitmap("background");
        return new CAnimKnob(rect, listener, tag, in.count("subpixmaps"), in.frameHeight(), background, offset);
    }
    case Stock::verticalSwitch:
        return new CVerticalSwitch(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::horizontalSwitch:
        return new CHorizontalSwitch(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::verticalSwitch2:
    // Both switch kinds ending in 2 read the same attributes into locals in a fixed order
    // (background, subpixmaps, heightofoneimage, maxpositions), and only then does the kind pick
    // the class.
    case Stock::horizontalSwitch2: {
        CDIB* background = in.bitmap("background");
        const int32_t frames = in.count("subpixmaps");
        const CCoord frameSize = in.frameHeight();
        const int32_t positions = in.count("maxpositions");
        if (kind == Stock::verticalSwitch2)
            return new CVerticalSwitch(rect, listener, tag, frames, frameSize, positions, background, offset);
        return new CHorizontalSwitch(rect, listener, tag, frames, frameSize, positions, background, offset);
    }
    case Stock::rockerSwitch:
        return new CRockerSwitch(rect, listener, tag, in.bitmap("background"), offset, style);
    case Stock::rockerSwitch2: {
        CDIB* background = in.bitmap("background");
        return new CRockerSwitch(rect, listener, tag, in.frameHeight(), background, offset, style);
    }
    case Stock::movieBitmap:
        return new CMovieBitmap(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::movieBitmap2: {
        CDIB* background = in.bitmap("background");
        return new CMovieBitmap(rect, listener, tag, in.count("subpixmaps"), in.frameHeight(), background, offset);
    }
    case Stock::movieButton:
        return new CMovieButton(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::movieButton2: {
        CDIB* background = in.bitmap("background");
        return new CMovieButton(rect, listener, tag, in.frameHeight(), background, offset);
    }
    case Stock::autoAnimation:
        return new CAutoAnimation(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::autoAnimation2: {
        CDIB* background = in.bitmap("background");
        return new CAutoAnimation(rect, listener, tag, in.count("subpixmaps"), in.frameHeight(), background, offset);
    }
    // The plain slider kinds take minpos and maxpos as the handle's travel. The vertical and
    // horizontal ones OR kVertical or kHorizontal into style; CSlider keeps style as given.
    case Stock::slider:
    case Stock::verticalSlider:
    case Stock::horizontalSlider: {
        CDIB* background = in.bitmap("background");
        CDIB* handle = in.bitmap("handle");
        const CCoord minPos = getIntAttribute(attributes, "minpos");
        const CCoord maxPos = getIntAttribute(attributes, "maxpos");
        if (kind == Stock::verticalSlider)
            return new CVerticalSlider(rect, listener, tag, minPos, maxPos, handle, background, offset,
                                       style | kVertical);
        if (kind == Stock::horizontalSlider)
            return new CHorizontalSlider(rect, listener, tag, minPos, maxPos, handle, background, offset,
                                         style | kHorizontal);
        return new CSlider(rect, listener, tag, minPos, maxPos, handle, background, offset, style);
    }
    // The slider kinds ending in 2 take handleOffset and rangehandle in place of minpos and
    // maxpos, with the same style handling as the plain kinds.
    case Stock::slider2:
    case Stock::verticalSlider2:
    case Stock::horizontalSlider2: {
        CDIB* background = in.bitmap("background");
        CDIB* handle = in.bitmap("handle");
        const CCoord range = getIntAttribute(attributes, "rangehandle");
        if (kind == Stock::verticalSlider2)
            return new CVerticalSlider(rect, listener, tag, handleOffset, range, handle, background, offset,
                                       style | kVertical);
        if (kind == Stock::horizontalSlider2)
            return new CHorizontalSlider(rect, listener, tag, handleOffset, range, handle, background, offset,
                                         style | kHorizontal);
        return new CSlider(rect, listener, tag, handleOffset, range, handle, background, offset, style);
    }
    case Stock::kickButton:
        return new CKickButton(rect, listener, tag, in.bitmap("background"), offset);
    case Stock::kickButton2: {
        CDIB* background = in.bitmap("background");
        return new CKickButton(rect, listener, tag, in.frameHeight(), background, offset);
    }
    case Stock::splashScreen: {
        CCoord left = getIntAttribute(attributes, "dleft");
        CCoord right = getIntAttribute(attributes, "dright");
        CCoord top = getIntAttribute(attributes, "dtop");
        CCoord bottom = getIntAttribute(attributes, "dbottom");
        // The edges are put in order before building the rect, so dleft=200, dright=50 becomes
        // left 50, right 200, and the rect never has a negative width or height.
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        return new CSplashScreen(rect, listener, tag, in.bitmap("background"), CRect(left, top, right, bottom), offset);
    }
    case Stock::vuMeter: {
        // Both bitmaps are read before nbled; an nbled below 1 becomes 1.
        CDIB* on = in.bitmap("on");
        CDIB* off = in.bitmap("off");
        return new CVuMeter(rect, on, off, in.count("nbled"), style);
    }
    }
    // Reached only for a kind value outside the enumerators, since every listed case returns.
    return nullptr;
}

// ---- Attribute access ----

const char* VGEditor::findAttribute(const char* const* attributes, const char* name) {
    // The :: qualification calls the free reader from xml_attributes.h; an unqualified name would
    // find this member first and call it again.
    return ::findAttribute(attributes, name);
}

const char* VGEditor::getStringAttribute(const char* const* attributes, const char* name) {
    // Goes through the virtual findAttribute, so overriding that one member changes every string
    // read made through this.
    return findAttribute(attributes, name);
}

const char* VGEditor::getStringAttribute(const XmlNode* node, const char* name) {
    // A null node gives null, and the int, hex, bool and bitmap node forms likewise give 0, 0,
    // false and null. Otherwise each forwards to its list form on node->attributes.
    return node ? getStringAttribute(node->attributes, name) : nullptr;
}

int32_t VGEditor::getIntAttribute(const char* const* attributes, const char* name) {
    return ::getIntAttribute(attributes, name);
}

int32_t VGEditor::getIntAttribute(const XmlNode* node, const char* name) {
    return node ? getIntAttribute(node->attributes, name) : 0;
}

int32_t VGEditor::getHexAttribute(const char* const* attributes, const char* name) {
    return ::getHexAttribute(attributes, name);
}

int32_t VGEditor::getHexAttribute(const XmlNode* node, const char* name) {
    return node ? getHexAttribute(node->attributes, name) : 0;
}

bool VGEditor::getBoolAttribute(const char* const* attributes, const char* name) {
    return ::getBoolAttribute(attributes, name);
}

bool VGEditor::getBoolAttribute(const XmlNode* node, const char* name) {
    return node ? getBoolAttribute(node->attributes, name) : false;
}

CDIB* VGEditor::getBitmapAttribute(const char* const* attributes, const char* name) {
    // The number is read through the virtual getIntAttribute, so the same override applies, then
    // it is looked up in the process-wide bitmap cache.
    return getCachedBitmap(getIntAttribute(attributes, name));
}

CDIB* VGEditor::getBitmapAttribute(const XmlNode* node, const char* name) {
    return node ? getBitmapAttribute(node->attributes, name) : nullptr;
}
