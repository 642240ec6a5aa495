// An X server of a test's own (Xvfb with no window manager) and a look at it: its top-level
// windows, their names, places and properties, and the close request a window manager sends.
// X is loaded at run time, as the framework loads it; Xlib's header only lends its event type.
// Include this after everything else: Xlib's header defines macros with common names.
#pragma once

#include "AppProcess.h"

#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

#include <X11/Xlib.h>

namespace keld::test
{
//==============================================================================
/** An Xvfb of the test's own, with one screen of `screen` ("<width>x<height>x<depth>"); it picks
    a free display number itself. */
class BareServer
{
public:
    explicit BareServer (const std::string& screen = "1280x1024x24")
    {
        const char* xvfb = "/usr/bin/Xvfb";
        if (access (xvfb, X_OK) != 0)
            return;

        int fds[2];
        if (pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> argv { xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen };
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back (a.data());
        args.push_back (nullptr);
        const auto spawned = posix_spawn (&pid, xvfb, &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        close (fds[1]);

        if (spawned != 0)
        {
            pid = -1;
            close (fds[0]);
            return;
        }

        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        while (poll (&wait, 1, 10000) > 0)
        {
            char c = 0;
            if (read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close (fds[0]);

        if (! number.empty())
            name = ":" + number;
    }

    ~BareServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            if (! waitFor (pid, std::chrono::seconds (5)).exited)
            {
                kill (pid, SIGKILL);
                waitFor (pid, std::chrono::seconds (5));
            }
        }
    }

    /** ":<n>", or empty when no server started. */
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

//==============================================================================
/** Looks at a display without changing it: X loaded at run time, as the framework loads it. */
class XLook
{
public:
    using Window = unsigned long;
    using Atom = unsigned long;

    struct Box
    {
        int x = 0, y = 0, width = 0, height = 0;
        int right() const { return x + width; }
        int bottom() const { return y + height; }
    };

    explicit XLook (const std::string& displayName)
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;

        load (openDisplay, "XOpenDisplay");
        load (closeDisplay, "XCloseDisplay");
        load (internAtom, "XInternAtom");
        load (rootWindow, "XDefaultRootWindow");
        load (queryTree, "XQueryTree");
        load (getProperty, "XGetWindowProperty");
        load (xfree, "XFree");
        load (getGeometry, "XGetGeometry");
        load (sendEvent, "XSendEvent");
        load (flush, "XFlush");

        // A window may go between finding it and asking about it (the application quits, or makes
        // its window anew): the failed request is answered as "none", not by Xlib's default
        // handler, which ends the program.
        XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
        load (setErrorHandler, "XSetErrorHandler");
        if (setErrorHandler != nullptr)
            setErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        if (openDisplay != nullptr && closeDisplay != nullptr && internAtom != nullptr && rootWindow != nullptr
            && queryTree != nullptr && getProperty != nullptr && xfree != nullptr && getGeometry != nullptr
            && sendEvent != nullptr && flush != nullptr)
            display = openDisplay (displayName.c_str());
    }

    ~XLook()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
    }

    bool connected() const { return display != nullptr; }

    /** The atom called `name`, or 0 when the server has none (never creates it). */
    Atom existingAtom (const char* name) const { return internAtom (display, name, 1); }

    /** A top-level window whose name (WM_NAME, of any text type) is `title`, or 0. */
    Window findTopLevel (const std::string& title) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (queryTree (display, rootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        constexpr Atom wmName = 39;
        for (unsigned int i = 0; i < count && found == 0; ++i)
            if (text (children[i], wmName) == title)
                found = children[i];

        if (children != nullptr)
            xfree (children);
        return found;
    }

    /** The text in `window`'s property `property`, of whatever 8-bit type. */
    std::string text (Window window, Atom property) const
    {
        constexpr Atom anyType = 0;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string result;

        if (getProperty (display, window, property, 0, 256, 0, anyType, &actualType, &actualFormat, &items, &after, &data) == 0
            && data != nullptr)
        {
            if (actualFormat == 8)
                result.assign ((const char*) data, items);
            xfree (data);
        }
        return result;
    }

    /** The atoms in `window`'s property `property` (of type ATOM); empty when it has none. */
    std::vector<Atom> atomList (Window window, Atom property) const
    {
        constexpr Atom xaAtom = 4;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;

        if (property != 0
            && getProperty (display, window, property, 0, 64, 0, xaAtom, &actualType, &actualFormat, &items, &after, &data) == 0
            && data != nullptr)
        {
            if (actualType == xaAtom && actualFormat == 32)
                atoms.assign ((const Atom*) data, (const Atom*) data + items);
            xfree (data);
        }
        return atoms;
    }

    /** Where `window` (a child of the root window) stands on the screen. */
    std::optional<Box> geometry (Window window) const
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (getGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return std::nullopt;
        return Box { x, y, (int) width, (int) height };
    }

    /** Asks `window` to close as a window manager does when its close button is pressed: the
        message WM_DELETE_WINDOW of the protocols WM_PROTOCOLS. */
    bool askToClose (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = existingAtom ("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) existingAtom ("WM_DELETE_WINDOW");
        event.xclient.data.l[1] = CurrentTime;

        if (event.xclient.message_type == 0 || event.xclient.data.l[0] == 0
            || sendEvent (display, window, 0, NoEventMask, &event) == 0)
            return false;
        flush (display);
        return true;
    }

private:
    template <typename Function>
    void load (Function& f, const char* symbol)
    {
        f = reinterpret_cast<Function> (dlsym (library, symbol));
    }

    void* library = nullptr;
    void* display = nullptr;
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    Atom (*internAtom) (void*, const char*, int) = nullptr;
    Window (*rootWindow) (void*) = nullptr;
    int (*queryTree) (void*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*getProperty) (void*, Window, Atom, long, long, int, Atom, Atom*, int*, unsigned long*, unsigned long*,
                        unsigned char**) = nullptr;
    int (*xfree) (void*) = nullptr;
    int (*getGeometry) (void*, Window, Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                        unsigned int*) = nullptr;
    int (*sendEvent) (void*, Window, int, long, XEvent*) = nullptr;
    int (*flush) (void*) = nullptr;
};
} // namespace keld::test
