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
    // Returning instead of exiting, as Xlib's default handler would, lets the failed request go
    // back to its caller as a zero status or an empty reply, which the methods below read as a
    // window that is not there.
    return 0;
}

// The shift that brings a visual's colour mask down to one byte.
int Shift(unsigned long mask) {
    // Counts the zero bits below the mask's lowest set bit: a mask of 0x00FF00 shifts eight times
    // and gives 8; a zero mask stops at once with 0.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

XConnection::XConnection(const std::string& display) {
    // Xlib keeps one error handler for the whole process, so this also covers every other
    // connection the harness opens.
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to the X server " + display);
    }
    // Every position below is read or given in this window's coordinates, that is, the screen's.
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
    // Asks for up to 1 << 24 items of 32 bits from the start, without deleting the property, and
    // takes any type, so one call reads the whole property.
    const int status =
        XGetWindowProperty(display_, window, Atom(name), 0, 1 << 24, False, AnyPropertyType,
                           &actualType, &actualFormat, &items, &after, &data);
    std::vector<unsigned char> bytes;
    if (status == Success && data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        const std::size_t size = actualFormat == 32   ? sizeof(long)
                                 : actualFormat == 16 ? sizeof(short)
                                                      : 1;
        // A property of three 32-bit items on a 64-bit build comes to 3 × 8 = 24 bytes here.
        bytes.assign(data, data + items * size);
    }
    if (data != nullptr) {
        XFree(data);
    }
    // Either pointer may be null when the caller does not need it; a property that is not set
    // gives the type None, which ClientIn relies on.
    if (type) {
        *type = actualType;
    }
    if (format) {
        *format = actualFormat;
    }
    return bytes;
}

// Searches depth first for a window with WM_STATE, which a window manager puts on the client
// windows it manages, and returns the first one in child order, or 0 if none lies within `depth`
// levels.
unsigned long XConnection::ClientIn(unsigned long window, int depth) {
    unsigned long type = None;
    RawProperty(window, "WM_STATE", &type, nullptr);
    if (type != None) {
        return window;
    }
    // At depth 0 only the window itself has been looked at; its children are not asked for.
    if (depth == 0) {
        return 0;
    }
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    unsigned long client = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
        // Stops at the first child that holds a client, so a later sibling is never searched.
        for (unsigned i = 0; i < count && client == 0; ++i) {
            client = ClientIn(children[i], depth - 1);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return client;
}

std::optional<WindowInfo> XConnection::Window(unsigned long id) {
    XWindowAttributes attributes;
    // A window that has already gone fails here and reads as no window.
    if (XGetWindowAttributes(display_, id, &attributes) == 0) {
        return std::nullopt;
    }
    WindowInfo info;
    info.id = id;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Translating the window's own origin to the root gives its place on the screen even when it
    // sits inside a frame.
    if (!XTranslateCoordinates(display_, id, root_, 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    info.geometry = {x, y, x + attributes.width, y + attributes.height};
    const int border = attributes.border_width;
    // A window at (10, 20), 100 × 50 with a border of 2, has the geometry (10, 20, 110, 70) and
    // the frame (8, 18, 112, 72).
    info.frame = {x - border, y - border, x + attributes.width + border,
                  y + attributes.height + border};
    info.viewable = attributes.map_state == IsViewable;
    // A window manager's frame: the window's ancestor that stands on the root window.
    ::Window top = id;
    // Climbs at most 8 parents; if a query fails, the last window reached stands as the top.
    for (int depth = 0; depth < 8; ++depth) {
        ::Window rootWindow = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, top, &rootWindow, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root_ || parent == 0) {
            break;
        }
        top = parent;
    }
    XWindowAttributes frame;
    // The top's parent is the root, so its x and y are already screen positions; its border goes
    // on both sides, hence twice. The window then counts as viewable only when its frame is too.
    if (top != id && XGetWindowAttributes(display_, top, &frame) != 0) {
        const int border = frame.border_width;
        info.frame = {frame.x, frame.y, frame.x + frame.width + 2 * border,
                      frame.y + frame.height + 2 * border};
        info.viewable = info.viewable && frame.map_state == IsViewable;
    }
    info.overrideRedirect = attributes.override_redirect != 0;

    // The bytes are taken as they are, without any conversion of text encoding.
    std::vector<unsigned char> title = RawProperty(id, "_NET_WM_NAME", nullptr, nullptr);
    if (title.empty()) {
        title = RawProperty(id, "WM_NAME", nullptr, nullptr);
    }
    info.title.assign(title.begin(), title.end());

    // WM_CLASS holds the instance and the class, each ended by a NUL: "xterm\0XTerm\0" gives the
    // instance "xterm" and the class "XTerm"; with no NUL the whole text is the instance and the
    // class is not set.
    const std::vector<unsigned char> wmClass = RawProperty(id, "WM_CLASS", nullptr, nullptr);
    const std::string classes(wmClass.begin(), wmClass.end());
    const auto nul = classes.find('\0');
    info.instance = classes.substr(0, nul);
    if (nul != std::string::npos) {
        const std::string rest = classes.substr(nul + 1);
        info.className = rest.substr(0, rest.find('\0'));
    }

    info.types = AtomsProperty(id, "_NET_WM_WINDOW_TYPE");
    const std::vector<long> pid = LongProperty(id, "_NET_WM_PID");
    // A window that does not set _NET_WM_PID reads as PID 0.
    info.pid = pid.empty() ? 0 : pid.front();
    return info;
}

std::vector<long> XConnection::LongProperty(unsigned long window, const std::string& name) {
    int format = 0;
    const std::vector<unsigned char> bytes = RawProperty(window, name, nullptr, &format);
    // A missing property, or one of 8 or 16 bits, gives no values.
    if (format != 32) {
        return {};
    }
    // RawProperty stores each 32-bit item as a long, so the byte count divides evenly by
    // sizeof(long).
    std::vector<long> values(bytes.size() / sizeof(long));
    if (!values.empty()) { // an empty property has no bytes to copy from
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(long));
    }
    return values;
}

std::string XConnection::TextProperty(unsigned long window, const std::string& name) {
    int format = 0;
    const std::vector<unsigned char> bytes = RawProperty(window, name, nullptr, &format);
    // Only a property of 8-bit items counts as text; any other format gives an empty string.
    return format == 8 ? std::string(bytes.begin(), bytes.end()) : std::string();
}

std::vector<std::string> XConnection::AtomsProperty(unsigned long window, const std::string& name) {
    std::vector<std::string> names;
    for (const long atom : LongProperty(window, name)) {
        names.push_back(AtomName(static_cast<unsigned long>(atom)));
    }
    return names;
}

std::optional<Rect> XConnection::WorkArea() {
    const std::vector<long> area = LongProperty(root_, "_NET_WORKAREA");
    // _NET_WORKAREA holds x, y, width and height for each desktop; the first four belong to the
    // first desktop, and (0, 0, 1024, 736) becomes the edges (0, 0, 1024, 736).
    if (area.size() < 4) {
        return std::nullopt;
    }
    return Rect{int(area[0]), int(area[1]), int(area[0] + area[2]), int(area[1] + area[3])};
}

unsigned long XConnection::MapWindow(const Rect& area) {
    // A borderless white window, mapped and flushed at once so that it stands on the screen before
    // this returns; the caller owns it and removes it with DestroyWindow.
    const ::Window window =
        XCreateSimpleWindow(display_, root_, area.left, area.top, unsigned(area.Width()),
                            unsigned(area.Height()), 0, 0, 0xFFFFFF);
    XMapWindow(display_, window);
    XFlush(display_);
    return window;
}

void XConnection::Map(unsigned long window) {
    XMapWindow(display_, window);
    XFlush(display_);
}

void XConnection::DestroyWindow(unsigned long window) {
    XDestroyWindow(display_, window);
    XFlush(display_);
}

void XConnection::AddPanel(int height) {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    // A dock the width of the screen along its bottom edge: on a screen 1024 pixels high, a height
    // of 40 puts its top at y = 984.
    const ::Window panel = XCreateSimpleWindow(display_, root_, 0, screenHeight - height,
                                               unsigned(width), unsigned(height), 0, 0, 0x404040);
    const long type = long(Atom("_NET_WM_WINDOW_TYPE_DOCK"));
    XChangeProperty(display_, panel, Atom("_NET_WM_WINDOW_TYPE"), Atom("ATOM"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // left, right, top, bottom, then the start and end of each strip.
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display_, panel, Atom("_NET_WM_STRUT_PARTIAL"), Atom("CARDINAL"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    // The older property takes just the first four values, left, right, top and bottom.
    XChangeProperty(display_, panel, Atom("_NET_WM_STRUT"), Atom("CARDINAL"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    // Where it stands is the panel's own choice, not the window manager's.
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PMinSize | PMaxSize;
    hints.x = 0;
    hints.y = screenHeight - height;
    hints.width = hints.min_width = hints.max_width = width;
    hints.height = hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display_, panel, &hints);
    XMapWindow(display_, panel);
    XFlush(display_);
}

std::vector<WindowInfo> XConnection::TopLevelWindows() {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<WindowInfo> windows;
    // The root's children come in stacking order, bottom first; if the query fails the list is
    // empty.
    if (XQueryTree(display_, root_, &root, &parent, &children, &count) == 0) {
        return windows;
    }
    for (unsigned i = 0; i < count; ++i) {
        // Under a window manager a program's window lies inside a frame of the manager's.
        const unsigned long client = ClientIn(children[i], 3);
        // A window that is gone by the time it is read is left out rather than failing the whole
        // list.
        if (std::optional<WindowInfo> info = Window(client != 0 ? client : children[i])) {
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
    return WaitForMatch<WindowInfo>([this] { return TopLevelWindows(); }, match, timeout);
}

SizeHints XConnection::NormalHints(unsigned long window) {
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    // Sizes the window did not give, or a failed read, stay as SizeHints' defaults.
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
    // Gives the pointer's place relative to the root window, that is, on the screen.
    XQueryPointer(display_, root_, &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

unsigned long XConnection::FocusWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // With the focus following the pointer, or with no focus at all (None is 0), the result is 0.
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
    // Each pixel is packed into 0xRRGGBB: with the masks 0xFF0000, 0x00FF00 and 0x0000FF, a value
    // of 0x336699 gives red 0x33, green 0x66 and blue 0x99.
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
    // The same request a window manager sends for its close button: the client decides whether and
    // how to close.
    event.xclient.data.l[0] = long(Atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XConnection::SetResources(const std::string& resources) {
    // The resource database that programs read at start-up, as xrdb sets it.
    XChangeProperty(display_, root_, Atom("RESOURCE_MANAGER"), Atom("STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    int(resources.size()));
    // Waits until the server holds the database, so that a program started right after this
    // already reads it.
    XSync(display_, False);
}

} // namespace e2e
