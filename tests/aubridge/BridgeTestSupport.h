#pragma once

// Helpers of the bridge tests: the plug-in folder of a temporary KLEO_HOME, standard error caught
// around a few calls, and whether a shared object is mapped into the process.

#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kleo::test
{
// The plug-in folder ($KLEO_HOME/vst) of a temporary home; objects are linked into it by name.
class VstFolder
{
public:
    explicit VstFolder(const TempDataFolder& home) : folder(home.root() / "vst")
    {
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path path(const std::string& name) const { return folder / name; }
    // Puts `built` into the folder under `name` (a symbolic link: the build's objects are large).
    void install(const std::string& built, const std::string& name) const
    {
        remove(name);
        std::filesystem::create_symlink(std::filesystem::canonical(built), folder / name);
    }
    // A real copy, for tests that need two distinct files.
    void copy(const std::string& built, const std::string& name) const
    {
        remove(name);
        std::filesystem::copy_file(built, folder / name);
    }
    void remove(const std::string& name) const
    {
        std::error_code ec;
        std::filesystem::remove(folder / name, ec);
    }

private:
    std::filesystem::path folder;
};

// Catches what is written to standard error (file descriptor 2) while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        file = std::tmpfile();
        saved = dup(2);
        dup2(fileno(file), 2);
    }
    ~StderrCapture() { restore(); }
    std::string text()
    {
        restore();
        std::rewind(file);
        std::string out;
        int c;
        while ((c = std::fgetc(file)) != EOF)
            out += static_cast<char>(c);
        return out;
    }

private:
    void restore()
    {
        if (saved >= 0)
        {
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
    }
    std::FILE* file = nullptr;
    int saved = -1;
};

inline int countOccurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A top-level window of the host's on the current display, the parent a view is put in.
class HostWindow
{
public:
    HostWindow(int x, int y, unsigned width, unsigned height)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        // A desktop's window manager makes these atoms exist, and the GUI library takes them for
        // granted; a bare test server has none until a client makes them.
        for (const char* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE",
                                 "WM_CHANGE_STATE", "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS"})
            XInternAtom(display, name, False);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0x808080);
        Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &close, 1);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    struct Geometry
    {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
    };
    Geometry geometry() const { return geometryOf(window); }
    Geometry geometryOf(Window w) const
    {
        XSync(display, False);
        Window root;
        Geometry g;
        unsigned border, depth;
        XGetGeometry(display, w, &root, &g.x, &g.y, &g.width, &g.height, &border, &depth);
        return g;
    }
    Window parentOf(Window w) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, w, &root, &parent, &children, &count);
        if (children != nullptr)
            XFree(children);
        return parent;
    }
    // Every window below `w`, at any depth.
    std::vector<Window> descendants(Window w) const
    {
        std::vector<Window> out;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &count) == 0)
            return out;
        for (unsigned i = 0; i < count; ++i)
        {
            out.push_back(children[i]);
            const auto more = descendants(children[i]);
            out.insert(out.end(), more.begin(), more.end());
        }
        if (children != nullptr)
            XFree(children);
        return out;
    }

    Display* display = nullptr;
    Window window = 0;
};

// Whether the object at `path` (compared by canonical path) is mapped into the process now.
inline bool isMapped(const std::string& path)
{
    struct Search
    {
        std::string wanted;
        bool found = false;
    } search{std::filesystem::weakly_canonical(path).string()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            std::error_code ec;
            if (info->dlpi_name != nullptr && *info->dlpi_name &&
                std::filesystem::weakly_canonical(info->dlpi_name, ec).string() == s->wanted)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}
} // namespace kleo::test
