/*
 * Acts as the host frame for one plug-in view on X11. attach() makes or reuses a top-level window,
 * embeds the view into it and answers IRunLoop queries with the shared run loop. The pointer and
 * key helpers send synthetic events to the view's child window, and capture() reads that window
 * back as RGB, which savePng() writes out with libpng.
 */
#include "tools/vst3_view_host/view_host_window.h"

#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Steinberg;

namespace tallowmere::vst3host {

bool Picture::savePng(const std::string& path) const {
    // The buffer must hold exactly width × height × 3 bytes; for 800 × 600 that is 1,440,000.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp back here, so this branch is where a failed write lands.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are written top to bottom; row y starts at byte y × width × 3, so for example row 2 of
    // an 800-wide picture starts at 4800.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered output is flushed so that a write error shows in the result; fclose runs through
    // the unique_ptr.
    return std::fflush(file.get()) == 0;
}

ViewHostWindow::ViewHostWindow(Display* display, HostRunLoop* loop) : display(display), loop(loop) {}

ViewHostWindow::~ViewHostWindow() {
    // The view is detached before its window is destroyed.
    detach();
    if (window) {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}

tresult PLUGIN_API ViewHostWindow::queryInterface(const TUID iid, void** obj) {
    // A view that queries its frame for IRunLoop gets the shared loop, with a reference added for
    // the caller.
    if (obj && loop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        loop->addRef();
        *obj = static_cast<Linux::IRunLoop*>(loop.get());
        return kResultOk;
    }
    return tallowmere::vst3::queryInterfaces<IPlugFrame>(this, iid, obj);
}

uint32 PLUGIN_API ViewHostWindow::release() { return tallowmere::vst3::releaseReference(this, refCount); }

tresult PLUGIN_API ViewHostWindow::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
        return kInvalidArgument;
    // Counts each accepted resize request.
    ++resizes;
    XResizeWindow(display, window, static_cast<unsigned>(newSize->getWidth()),
                  static_cast<unsigned>(newSize->getHeight()));
    XSync(display, False);
    ViewRect size = *newSize;
    // After resizing the window, the view is told its new size through a copy of the rect.
    view->onSize(&size);
    return kResultTrue;
}

tresult ViewHostWindow::attach(IPlugView* view) {
    // Only one view can be attached at a time.
    if (!view || attachedView)
        return kResultFalse;
    // The frame is set before attached() so the view can ask for the run loop or a resize while it
    // attaches.
    view->setFrame(this);
    ViewRect size;
    view->getSize(&size);
    // A zero or negative view size becomes 1, since X windows need positive dimensions.
    const unsigned width = static_cast<unsigned>(size.getWidth() > 0 ? size.getWidth() : 1);
    const unsigned height = static_cast<unsigned>(size.getHeight() > 0 ? size.getHeight() : 1);
    if (!window) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XStoreName(display, window, "Tallowmere");
        XMapWindow(display, window);
    } else {
        XResizeWindow(display, window, width, height);
    }
    // XSync makes sure the server has the window before the view embeds into it.
    XSync(display, False);
    const tresult result = view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID);
    if (result == kResultOk)
        attachedView = view;
    else
        view->setFrame(nullptr);
    XSync(display, False);
    return result;
}

tresult ViewHostWindow::detach() {
    if (!attachedView)
        return kResultFalse;
    // removed() comes before the frame is cleared, matching the reverse of attach.
    const tresult result = attachedView->removed();
    attachedView->setFrame(nullptr);
    attachedView = nullptr;
    XSync(display, False);
    return result;
}

Window ViewHostWindow::viewWindow() const {
    if (!window)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    // The view's window is taken to be the top-level window's first child.
    const Window first = count > 0 ? children[0] : 0;
    if (children)
        XFree(children);
    return first;
}

bool ViewHostWindow::size(int& width, int& height) const {
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(display, window, &a))
        return false;
    width = a.width;
    height = a.height;
    return true;
}

// Events go to the view's own window, not the top-level one; without an attached child, nothing is
// sent.
void ViewHostWindow::sendToView(XEvent& event, long mask) {
    const Window target = viewWindow();
    if (!target)
        return;
    event.xany.display = display;
    event.xany.window = target;
    // XSync flushes the event so the view can see it on the next run loop pass.
    XSendEvent(display, target, False, mask, &event);
    XSync(display, False);
}

namespace {

// Pointer events at (x, y) in a window's coordinates, on the same screen, as the server fills them.
XEvent motionEvent(int x, int y, unsigned int state) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xmotion.type = MotionNotify;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.state = state;
    e.xmotion.same_screen = True;
    return e;
}

XEvent buttonEvent(int type, int x, int y, unsigned int button, unsigned int state) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xbutton.type = type;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    e.xbutton.state = state;
    e.xbutton.same_screen = True;
    return e;
}

} // namespace

void ViewHostWindow::hover(int x, int y) {
    XEvent e = motionEvent(x, y, 0);
    sendToView(e, PointerMotionMask);
}

void ViewHostWindow::wheel(int x, int y, int distance) {
    // Each step is one button press: Button4 for positive distances and Button5 for negative ones,
    // so -3 sends three Button5 presses.
    XEvent e = buttonEvent(ButtonPress, x, y, distance > 0 ? Button4 : Button5, 0);
    for (int i = 0; i < (distance > 0 ? distance : -distance); ++i)
        sendToView(e, ButtonPressMask);
}

void ViewHostWindow::press(int x, int y) {
    XEvent e = buttonEvent(ButtonPress, x, y, Button1, 0);
    sendToView(e, ButtonPressMask);
}

void ViewHostWindow::drag(int x, int y) {
    XEvent e = motionEvent(x, y, Button1Mask);
    sendToView(e, PointerMotionMask);
}

void ViewHostWindow::release(int x, int y) {
    // The release carries Button1Mask, since the button is still down at the moment it is
    // released.
    XEvent e = buttonEvent(ButtonRelease, x, y, Button1, Button1Mask);
    sendToView(e, ButtonReleaseMask);
}

void ViewHostWindow::doubleClick(int x, int y) {
    // Two press and release pairs sent back to back, with no delay between them.
    for (int i = 0; i < 2; ++i) {
        press(x, y);
        release(x, y);
    }
}

void ViewHostWindow::key(unsigned long keysym) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xkey.type = KeyPress;
    // The keysym is mapped to a keycode of this display's keyboard; press and release share it.
    e.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    e.xkey.same_screen = True;
    sendToView(e, KeyPressMask);
    e.xkey.type = KeyRelease;
    sendToView(e, KeyReleaseMask);
}

void ViewHostWindow::leave() {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xcrossing.type = LeaveNotify;
    e.xcrossing.x = -1;
    e.xcrossing.y = -1;
    e.xcrossing.same_screen = True;
    sendToView(e, LeaveWindowMask);
}

bool ViewHostWindow::capture(Picture& picture) const {
    const Window target = viewWindow();
    XWindowAttributes a;
    // Only a mapped, viewable view window is read; otherwise the picture is left as it was.
    if (!target || !XGetWindowAttributes(display, target, &a) || a.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, target, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    picture.width = a.width;
    picture.height = a.height;
    picture.rgb.resize(static_cast<std::size_t>(a.width) * a.height * 3);
    // A 24-bit TrueColor screen: red in bits 16-23 of a pixel value.
    uint8_t* out = picture.rgb.data();
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // Each pixel is read one by one with XGetPixel, which is slow but independent of the
            // image's byte layout.
            const unsigned long px = XGetPixel(image, x, y);
            *out++ = static_cast<uint8_t>((px >> 16) & 0xFF);
            *out++ = static_cast<uint8_t>((px >> 8) & 0xFF);
            *out++ = static_cast<uint8_t>(px & 0xFF);
        }
    XDestroyImage(image);
    return true;
}

} // namespace tallowmere::vst3host
