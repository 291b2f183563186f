#pragma once
// The editor base: the effect's editor object built on the GUI kit. It opens a frame into the
// host's window and builds the whole editor from an XML layout resource (stock kit views by
// element name, every other name through createCustomView, which the product editor overrides),
// keeps the controls of the built tree in a registry by tag, sends control changes to the effect
// as automated parameter changes inside begin and end edit, shows parameter changes on every
// control of that tag, keeps the host's highlights per tag, and answers the host adapters' hit
// tests. It can also build a generic editor (name, dial and value per parameter) without a layout.
//
// Use: construct with the effect (it becomes the effect's editor, which owns it); open (the
// product's open calls openFrame) with the host's window; idle, setParameter, highlights and hit
// tests while open; close; open again as often as the host likes; destroy.
//
// The parent window is whatever the kit's window system takes: an HWND on Windows, an X window id
// cast to a pointer on X11 (reinterpret_cast<void*>(uintptr_t(xid))), anything non-null for the
// headless system, null for a frame that makes its own headless window.
//
// Threads. Everything runs on the editor's thread (the one that opened it; until then the one
// that made it), except setParameter, which the effect may call from any thread: from another
// thread the value is only stored for its tag (lock-free, no allocation, no view touched) and the
// newest one is applied by the next idle. Subclasses that override setParameter begin with
// deferFromOtherThread.
#include "core/atomic_flag_set.h"
#include "editor_framework/ivst_frame_callback_interface.h"
#include "platform/vst2/aeff_gui_editor.h"
#include "platform/vstgui/ccontrol.h"
#include "platform/vstgui/cplatform_window.h"
#include "platform/vstgui/vstgui_editor_interface.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class CDIB;
class CGFrame;
class CViewContainer;
class iCGinterface;
class iControlWrapper;
struct XmlNode;

class VGEditor : public AEffGUIEditor,
                 public VSTGUIEditorInterface,
                 public CControlListener,
                 public iVSTFrameCallbackInterface {
public:
    // Registers with the effect as its editor; rectangle 789 x 603.
    explicit VGEditor(AudioEffect* effect);
    // Closes an open frame; the last editor of the process then empties the bitmap cache.
    ~VGEditor() override;

    // ---- The kit's editor operations ----

    // The registry is cleared and the frame pointer cleared before the frame (with every view) is
    // deleted, so nothing reached from a dying view finds it; the parent window is forgotten.
    void close() override;
    // Applies the parameter values other threads left, then lets the frame redraw what changed.
    // Does nothing when reached again from inside.
    void idle() override;
    // Tab is never taken; other keys go to the frame (true when it took them).
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    // A wheel turn the host hands over without a position: the frame's, at the pointer's last
    // position over the frame; false without a frame.
    bool onWheel(float distance) override;
    // Every registered control with that tag takes the value and is marked dirty (drawn at idle).
    void setParameter(VstInt32 index, float value) override;

    // ---- Own operations ----

    // Remembers the parent, sets the linear knob mode, makes the frame of the editor rectangle
    // with this editor as its frame callback and builds the layout resource of that name (type
    // "xml"). An absent resource leaves the frame empty; the answer is true either way.
    virtual bool openFrame(void* parentWindow, const char* layoutName);
    // The host's highlight of a tag: palette colour (colourIndex + 1) mod 5 (black, red, blue,
    // green, yellow). Remembered per tag while on, so a rebuilt view tree shows it again.
    virtual void setControlHighlight(int32_t tag, int16_t on, int16_t colourIndex);
    // Cyan when bit 0 of style is clear, magenta when set; not remembered.
    virtual void setControlSelection(int32_t tag, int16_t on, int16_t style);
    // Every remembered highlight again, in ascending tag order.
    virtual void reapplyHighlights();
    // The effect's texts and values (text buffers of `size` bytes, always terminated).
    virtual void getParameterDisplay(VstInt32 index, char* text, std::size_t size);
    virtual float getParameter(VstInt32 index);
    virtual void getParameterName(VstInt32 index, char* text, std::size_t size);
    virtual void getParameterLabel(VstInt32 index, char* text, std::size_t size);
    // The text read as a decimal number (0 when it is none) as the parameter's automated value.
    virtual void setParameterFromText(VstInt32 index, const char* text);
    // 0 here; the product editor asks the effect.
    virtual VstInt32 getParameterSteps(VstInt32 index);
    // A frame with a name, a dial and a value text for every parameter of the effect, 12 per
    // row, written in the glyph font of that bitmap number. The editor grows to hold every row.
    virtual void buildGenericEditor(void* parentWindow, int32_t fontBitmap);
    // The layout resource of that name and type "xml" into the frame (nothing when absent).
    virtual void loadLayoutResource(const char* name);
    // Parses the text in place (it is changed) and builds its elements into the frame; a parse
    // error is printed to standard error and what was read before it is built. Then layoutBuilt
    // and rebuildControlRegistry. Nothing happens without text or without a frame.
    virtual void buildLayout(char* text, int32_t length);
    // clearControlRegistry, registerControls of the frame, reapplyHighlights.
    virtual void rebuildControlRegistry();
    // Appends the controls below the container, depth first in tree order: kit controls as they
    // are, iControl views through a wrapper the editor owns; containers of ours are walked into.
    virtual void registerControls(iCGinterface* container);
    virtual void clearControlRegistry();
    // Registry entry `index`; past the registry the frame's own child of that index if it is a
    // control; null without a frame.
    virtual CControl* getControl(int32_t index);
    // The tag registered at `index`; -1 outside the registry.
    virtual int32_t getControlTag(int32_t index);
    // The first registry index after `after` (start with -1) whose tag is `tag`; -1 when none.
    virtual int32_t findNextControl(int32_t tag, int32_t after);
    // The value of the first control with that tag; -1 when there is none.
    virtual float getControlValue(int32_t tag);
    virtual int32_t getControlCount();
    // Re-reads every registered control's tag.
    virtual void refreshControlTags();
    // Called after the views are built, before the registry is rebuilt; nothing here.
    virtual void layoutBuilt();
    // The factory for element names that are not stock: a new view (the caller adds it to the
    // parent) or null, which skips the element and its children. Null here.
    virtual CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
                                    CGFrame* frame, const CPoint& offset, const CPoint& handleOffset,
                                    const char* const* attributes);

    // Attribute access for layout elements (editor_framework/xml_attributes.h): the list form
    // reads an element's attribute table, the node form the node's.
    virtual const char* findAttribute(const char* const* attributes, const char* name);
    virtual const char* getStringAttribute(const char* const* attributes, const char* name);
    virtual const char* getStringAttribute(const XmlNode* node, const char* name);
    virtual int32_t getIntAttribute(const char* const* attributes, const char* name);
    virtual int32_t getIntAttribute(const XmlNode* node, const char* name);
    virtual int32_t getHexAttribute(const char* const* attributes, const char* name);
    virtual int32_t getHexAttribute(const XmlNode* node, const char* name);
    virtual bool getBoolAttribute(const char* const* attributes, const char* name);
    virtual bool getBoolAttribute(const XmlNode* node, const char* name);
    // Builds the chain of elements from `first` (document order) into parent, children into the
    // views that are containers. Element names compare without regard to letter case.
    virtual void buildViews(XmlNode* first, CGFrame* frame, CViewContainer* parent, CControlListener* listener);
    // The cached bitmap of the resource number the attribute holds; null for 0 or none.
    virtual CDIB* getBitmapAttribute(const char* const* attributes, const char* name);
    virtual CDIB* getBitmapAttribute(const XmlNode* node, const char* name);

    // ---- CControlListener: a control's change as the effect's automated parameter change ----
    void valueChanged(CControl* control) override;

    // ---- VSTGUIEditorInterface: the kit's gestures reach the effect ----
    int32_t getKnobMode() const override;
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    // ---- iVSTFrameCallbackInterface ----
    // The tag of the deepest control under the point (frame coordinates); *tag unchanged when
    // there is none.
    void getTagAtPoint(int32_t x, int32_t y, int32_t* tag) override;
    // To the host adapter's callback; false without one.
    bool frameEvent(int32_t kind, int32_t value) override;

    CGFrame* getFrame() const;
    // The host adapter's frame callback (not owned; null for none).
    void setHostFrameCallback(iVSTFrameCallbackInterface* callback) { hostFrameCallback = callback; }
    iVSTFrameCallbackInterface* getHostFrameCallback() const { return hostFrameCallback; }
    // Live editors of the process.
    static int32_t getEditorInstanceCount() { return editorInstanceCount.load(); }

    // Tags whose values other threads can leave for the next idle (editor tags end at 553).
    static constexpr int32_t kDeferredTagCount = 1024;

protected:
    // Called first by every setParameter: stores the value as the tag's newest and answers true
    // when the caller is not the editor's thread (the value then waits for the next idle).
    bool deferFromOtherThread(VstInt32 index, float value);
    // The values other threads left, through setParameter on this thread; idle calls it.
    void applyDeferredParameters();
    bool onEditorThread() const;

    std::vector<CControl*> registeredControls;
    std::vector<int32_t> registeredTags;
    std::vector<iControlWrapper*> ownedWrappers;
    std::map<int32_t, int16_t> highlightColours;
    iVSTFrameCallbackInterface* hostFrameCallback = nullptr;

private:
    // A stock view for the element, or null; `stock` tells whether the name was a stock one.
    CView* createStockView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag, CGFrame* frame,
                           const CPoint& offset, const CPoint& handleOffset, const char* const* attributes,
                           bool& stock);
    void makeFrame(void* parentWindow, iVSTFrameCallbackInterface* callback);

    std::atomic<std::thread::id> editorThread;
    std::unique_ptr<std::atomic<float>[]> deferredValues;
    tallowmere::AtomicFlagSet deferredTags{kDeferredTagCount};

    static inline std::atomic<int32_t> editorInstanceCount{0};
};

// The module resource of that name and type as a new buffer with a zero byte after its bytes:
// *data (free it with delete[]) and *length (without the zero byte). Answers true when there is
// no such resource (then *data is null and *length 0), false when it was copied.
bool loadResourceCopy(const char* name, const char* type, char** data, int32_t* length);

// The kit's file selector over the frame's window for one file: load or save, with a title, a
// start path and one file type; the chosen path goes into returnPath (returnSize bytes, always
// terminated). True when a path was chosen and fits.
bool runFileSelector(CFrame* frame, bool load, const char* title, const char* initialPath, char* returnPath,
                     std::size_t returnSize, const CFileSelectRequest::FileType& type);
// The same with one text as the type's name and its extension.
bool runFileSelector(CFrame* frame, bool load, const char* title, const char* initialPath, char* returnPath,
                     std::size_t returnSize, const char* typeText);
