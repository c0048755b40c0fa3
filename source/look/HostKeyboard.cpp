/*
 * Tracks X11 input focus over a display connection of its own and moves it out of a component's
 * native window. noteHolder stores a focused window found outside that component; giveBack later
 * checks that the stored window is still usable and otherwise falls back to the top-level window
 * found by climbing the window tree. Both swallow X errors while they work, since a stored window
 * id can go stale at any moment. Other platforms get empty bodies.
 */
#include "HostKeyboard.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>

namespace
{
// A window that has gone since it was remembered must not end the process through the
// default X error handler, nor the host's: errors of these few requests are dropped.
struct IgnoredXErrors
{
    explicit IgnoredXErrors (Display* d) : display (d), previous (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoredXErrors()
    {
        // XSetInputFocus has no reply, so its error arrives late; waiting here makes it land while
        // the ignoring handler is still installed.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

    Display* display;
    XErrorHandler previous;
};

::Window windowOf (juce::Component& c)
{
    if (auto* peer = c.getPeer())
        return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    return 0;
}

bool isInside (Display* d, ::Window w, ::Window ancestor)
{
    while (w != 0 && w != PointerRoot)
    {
        if (w == ancestor)
            return true;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        // A direct child of the root has already been compared above, so the ancestor cannot lie
        // further up.
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}

// The host's own top-level window: the highest ancestor that the window manager manages
// (it carries WM_STATE), else the child of the root.
::Window topLevelOf (Display* d, ::Window w)
{
    const auto wmState = XInternAtom (d, "WM_STATE", True);
    ::Window found = 0, topmost = 0;

    while (w != 0)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree (children);

        if (wmState != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // A length of zero fetches no data: the returned type alone tells whether the property
            // exists, None meaning it does not.
            if (XGetWindowProperty (d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success
                && type != None)
                found = w;
            if (data != nullptr)
                XFree (data);
        }

        // The climb goes on after a match, so the outermost one wins: with plug-in 30 in host 20
        // (WM_STATE) in frame 10 under the root, found is 20 and topmost 10, giving 20.
        topmost = w;
        if (parent == root)
            break;
        w = parent;
    }

    return found != 0 ? found : topmost;
}
} // namespace

struct HostKeyboard::Connection
{
    Display* display = XOpenDisplay (nullptr);
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

HostKeyboard::HostKeyboard() : x (std::make_unique<Connection>()) {}
HostKeyboard::~HostKeyboard() = default;

unsigned long HostKeyboard::focusedWindow() const
{
    if (x->display == nullptr)
        return 0;

    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (x->display, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

void HostKeyboard::noteHolder (juce::Component& own)
{
    const auto ownWindow = windowOf (own);
    if (x->display == nullptr || ownWindow == 0)
        return;

    const IgnoredXErrors errors (x->display);
    // Focus already inside the component leaves the earlier holder in place.
    if (const auto focus = focusedWindow(); focus != 0 && ! isInside (x->display, focus, ownWindow))
        holder = focus;
}

void HostKeyboard::giveBack (juce::Component& own)
{
    const auto ownWindow = windowOf (own);
    if (x->display == nullptr || ownWindow == 0)
        return;

    const IgnoredXErrors errors (x->display);
    if (! isInside (x->display, focusedWindow(), ownWindow))
        return;

    // The holder counts only inside the same top-level window: one seen long ago may be
    // another program's, or the root after a window closed.
    const auto topLevel = topLevelOf (x->display, ownWindow);
    XWindowAttributes attributes;
    // The order matters: attributes is filled only when the call succeeds, and X refuses focus to
    // a window that is not viewable.
    const bool holderFits = holder != 0 && XGetWindowAttributes (x->display, holder, &attributes) != 0
                            && attributes.map_state == IsViewable && topLevelOf (x->display, holder) == topLevel;
    const auto target = holderFits ? holder : topLevel;

    // When the component's window is itself the top level, there is nowhere to pass the focus.
    if (target != 0 && target != ownWindow)
        XSetInputFocus (x->display, target, RevertToParent, CurrentTime);
}

#else

// The empty definition completes the type, which unique_ptr needs to create and destroy it.
struct HostKeyboard::Connection {};
HostKeyboard::HostKeyboard() : x (std::make_unique<Connection>()) {}
HostKeyboard::~HostKeyboard() = default;
unsigned long HostKeyboard::focusedWindow() const { return 0; }
void HostKeyboard::noteHolder (juce::Component&) {}
void HostKeyboard::giveBack (juce::Component&) {}

#endif
