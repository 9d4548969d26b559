// The harness's client connection to the X server, on Xlib.
#include "Harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>
#include <stdexcept>

namespace e2e {

namespace {

// Windows come and go while the harness looks at them (menus, the about box); a request
// about a window that has just gone fails quietly and reads as "no such window".
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The shift that brings a visual's colour mask down to one byte.
int Shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

XConnection::XConnection(const std::string& display) {
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to the X server " + display);
    }
    root_ = DefaultRootWindow(display_);
}

XConnection::~XConnection() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

unsigned long XConnection::Atom(const std::string& name) {
    return XInternAtom(display_, name.c_str(), False);
}

std::string XConnection::AtomName(unsigned long atom) {
    char* name = XGetAtomName(display_, atom);
    if (name == nullptr) {
        return {};
    }
    std::string text = name;
    XFree(name);
    return text;
}

std::vector<unsigned char> XConnection::RawProperty(unsigned long window, const std::string& name,
                                                    unsigned long* type, int* format) {
    ::Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display_, window, Atom(name), 0, 1 << 24, False, AnyPropertyType,
                           &actualType, &actualFormat, &items, &after, &data);
    std::vector<unsigned char> bytes;
    if (status == Success && data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        const std::size_t size = actualFormat == 32   ? sizeof(long)
                                 : actualFormat == 16 ? sizeof(short)
                                                      : 1;
        bytes.assign(data, data + items * size);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (type) {
        *type = actualType;
    }
    if (format) {
        *format = actualFormat;
    }
    return bytes;
}

std::vector<long> XConnection::LongProperty(unsigned long window, const std::string& name) {
    int format = 0;
    const std::vector<unsigned char> bytes = RawProperty(window, name, nullptr, &format);
    if (format != 32) {
        return {};
    }
    std::vector<long> values(bytes.size() / sizeof(long));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(long));
    return values;
}

std::optional<WindowInfo> XConnection::Window(unsigned long id) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, id, &attributes) == 0) {
        return std::nullopt;
    }
    WindowInfo info;
    info.id = id;
    info.geometry = {attributes.x, attributes.y, attributes.x + attributes.width,
                     attributes.y + attributes.height};
    info.viewable = attributes.map_state == IsViewable;
    info.overrideRedirect = attributes.override_redirect != 0;

    std::vector<unsigned char> title = RawProperty(id, "_NET_WM_NAME", nullptr, nullptr);
    if (title.empty()) {
        title = RawProperty(id, "WM_NAME", nullptr, nullptr);
    }
    info.title.assign(title.begin(), title.end());

    const std::vector<unsigned char> wmClass = RawProperty(id, "WM_CLASS", nullptr, nullptr);
    const std::string classes(wmClass.begin(), wmClass.end());
    const auto nul = classes.find('\0');
    info.instance = classes.substr(0, nul);
    if (nul != std::string::npos) {
        const std::string rest = classes.substr(nul + 1);
        info.className = rest.substr(0, rest.find('\0'));
    }

    for (const long atom : LongProperty(id, "_NET_WM_WINDOW_TYPE")) {
        info.types.push_back(AtomName(static_cast<unsigned long>(atom)));
    }
    const std::vector<long> pid = LongProperty(id, "_NET_WM_PID");
    info.pid = pid.empty() ? 0 : pid.front();
    return info;
}

std::vector<WindowInfo> XConnection::TopLevelWindows() {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<WindowInfo> windows;
    if (XQueryTree(display_, root_, &root, &parent, &children, &count) == 0) {
        return windows;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (std::optional<WindowInfo> info = Window(children[i])) {
            windows.push_back(std::move(*info));
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return windows;
}

std::optional<WindowInfo>
XConnection::WaitForWindow(const std::function<bool(const WindowInfo&)>& match,
                           Milliseconds timeout) {
    std::optional<WindowInfo> found;
    WaitUntil(
        [&] {
            for (WindowInfo& window : TopLevelWindows()) {
                if (match(window)) {
                    found = std::move(window);
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

SizeHints XConnection::NormalHints(unsigned long window) {
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) {
        return result;
    }
    if (hints.flags & PMinSize) {
        result.minWidth = hints.min_width;
        result.minHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
        result.maxWidth = hints.max_width;
        result.maxHeight = hints.max_height;
    }
    return result;
}

Point XConnection::Pointer() {
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display_, root_, &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

unsigned long XConnection::FocusWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

Image XConnection::Grab(const Rect& area) {
    XImage* image = XGetImage(display_, root_, area.left, area.top, unsigned(area.Width()),
                              unsigned(area.Height()), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("cannot read the screen's pixels at " + std::to_string(area.left) +
                                 "," + std::to_string(area.top) + " " +
                                 std::to_string(area.Width()) + "x" +
                                 std::to_string(area.Height()));
    }
    const int redShift = Shift(image->red_mask);
    const int greenShift = Shift(image->green_mask);
    const int blueShift = Shift(image->blue_mask);
    Image pixels(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            const Rgb red = Rgb((value & image->red_mask) >> redShift) & 0xFF;
            const Rgb green = Rgb((value & image->green_mask) >> greenShift) & 0xFF;
            const Rgb blue = Rgb((value & image->blue_mask) >> blueShift) & 0xFF;
            pixels.SetPixel(x, y, red << 16 | green << 8 | blue);
        }
    }
    XDestroyImage(image);
    return pixels;
}

void XConnection::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(Atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XConnection::SetResources(const std::string& resources) {
    // The resource database that programs read at start-up, as xrdb sets it.
    XChangeProperty(display_, root_, Atom("RESOURCE_MANAGER"), Atom("STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    int(resources.size()));
    XSync(display_, False);
}

} // namespace e2e
