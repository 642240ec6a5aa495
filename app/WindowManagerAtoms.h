// The X atoms that the framework expects a window manager to have made. It only looks them up,
// never creates them, so on an X server with no window manager (a bare display on a small device,
// a virtual display) it sets its windows' properties with atoms that do not exist: the server
// answers BadAtom, which ends any program that has not installed an X error handler of its own
// (the framework installs one only in an application), and the windows miss their protocols
// (closing, focus) and their state. Creating the atoms before the framework opens its display
// makes a bare server serve it like any other.
//
// Header only, with no part of the framework and no X headers, so that the application and every
// test program (whatever they link) can use it. X is loaded at run time, as the framework loads it.
#pragma once

#include <cstdlib>

#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
 #include <dlfcn.h>
#endif

namespace keld::standalone
{
class WindowManagerAtoms
{
public:
    /** The atoms the framework looks up without creating them, and then uses for every window,
        popup menu and dialog. */
    static constexpr const char* names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"
    };

    /** Connects to the display that DISPLAY names and creates every atom of `names` that it
        lacks. Does nothing when DISPLAY is unset or empty, the display cannot be reached or X is
        not installed. The connection stays open while this object lives: an X server that loses
        its last client forgets the atoms made meanwhile, so this must live until the framework
        has opened its own connection (simplest: as long as the program). */
    WindowManagerAtoms() noexcept
    {
       #if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
        const char* displayName = std::getenv ("DISPLAY");
        if (displayName == nullptr || *displayName == 0)
            return;

        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            library = dlopen ("libX11.so", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using InitThreads = int (*)();
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto* initThreads = reinterpret_cast<InitThreads> (dlsym (library, "XInitThreads"));
        auto* open = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        auto* intern = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));

        if (open == nullptr || intern == nullptr || closeDisplay == nullptr)
            return;

        // The framework makes Xlib thread-safe before its first call; this call comes first now.
        if (initThreads != nullptr)
            initThreads();

        display = open (displayName);
        if (display == nullptr)
            return;

        // XInternAtom waits for the server's answer, so each atom exists once it returns.
        constexpr int onlyIfExists = 0;
        bool all = true;
        for (const auto* name : names)
            all = intern (display, name, onlyIfExists) != 0 && all;
        ready = all;
       #endif
    }

    ~WindowManagerAtoms()
    {
       #if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
        if (display != nullptr && closeDisplay != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
       #endif
    }

    /** Whether every atom of `names` exists on the display now. */
    bool allExist() const noexcept { return ready; }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    using CloseDisplay = int (*) (void*);
    void* library = nullptr;
    void* display = nullptr;
    CloseDisplay closeDisplay = nullptr;
    bool ready = false;
};
} // namespace keld::standalone
