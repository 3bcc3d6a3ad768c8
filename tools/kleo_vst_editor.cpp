// Opens plug-ins' editors in X11 windows as a Linux host does, and reports what they tell the host.
//
//   kleo_vst_editor PLUGIN.so [PLUGIN.so ...] [--idle-hz HZ] [--audio] [--reopen N] [--seconds S]
//                   [--vendor NAME] [--product NAME] [--unload-reverse] [--fatal-x-errors] [--no-wm-atoms]
//
// Each plug-in is loaded (dlopen, entry, open, resume), gets a top-level window of the size its
// effEditGetRect answers, and its editor is opened in it with effEditOpen. The main thread is the
// host's GUI thread: it idles every editor (effEditIdle) at --idle-hz (30 by default) and handles
// the windows' events. With --audio a second thread processes blocks of 256 samples at the pace of
// 44.1 kHz, as a host's audio thread does (a late block is not caught up). --reopen closes and
// opens each editor again N times before the run starts.
// At the end the editors are closed and the plug-ins unloaded, in load order or, with
// --unload-reverse, the other way round. --fatal-x-errors ends the tool at the first X error, as
// GTK's handler (and Xlib's default one) ends a host; --no-wm-atoms makes the tool itself intern
// no atom (its windows then get no close protocol), so that on a fresh X server no window
// manager's atom exists unless a plug-in makes it.
//
// Lines on standard output (one event each, flushed at once):
//   window K ID WxH        window of plug-in K (0-based), X11 id in decimal
//   open K RESULT          effEditOpen's answer
//   child K ID             a child window of plug-in K's window after the open (the editor's)
//   close K
//   record K NAME index=I value=V thread=gui|audio|other   a call of the plug-in to the host
//   key K down|up KEYSYM   a key event that reached plug-in K's window (the host's), as the
//                          host's own shortcuts would take it (KEYSYM as XKeysymToString names it)
//   value K I V            plug-in K's parameter I reads V (the host's getParameter, to the float's last digit), after "get" or "set"
//   synced N / idled N     replies to the commands below
//   audio N                with --audio, at the end: the blocks each plug-in processed
//   done
// Commands on standard input, one per line: "sync" (one idle of every editor now, then "synced"
// with the count of idles so far), "idle N" (N idles now), "reopen" (close and open every editor),
// "close" and "open" (the two halves of a reopen, so that the user can act while the editors are
// closed), "keydown C V M" and "keyup C V M" (the host's key call effEditKeyDown or effEditKeyUp
// to every open editor with character C, virtual key V and modifiers M, answered by
// "keyanswer K down|up RESULT"), "set K I V" (the host's setParameter of plug-in K's parameter I
// to V, as its generic controls and automation make it) and "get K I", both answered by "value",
// "quit". End of input quits too, as does the end of --seconds.
//
// Exit status: 0 done, 1 bad arguments, 2 a plug-in did not load, 3 no X display, 4 a plug-in has
// no editor size, 5 an editor did not open.
#include "KleoOfflineHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace kleo::host;
using Clock = std::chrono::steady_clock;

struct Arguments
{
    std::vector<std::string> plugins;
    double idleHz = 30.0;
    bool audio = false;
    int reopen = 0;
    double seconds = -1.0;
    std::string vendor = "Kleo Tools";
    std::string product = "Kleo Editor Host";
    bool unloadReverse = false;
    bool fatalXErrors = false;
    bool noWmAtoms = false;
};

void usage()
{
    std::fprintf(stderr, "usage: kleo_vst_editor PLUGIN.so [PLUGIN.so ...] [--idle-hz HZ] [--audio] [--reopen N]\n"
                         "       [--seconds S] [--vendor NAME] [--product NAME] [--unload-reverse]\n"
                         "       [--fatal-x-errors] [--no-wm-atoms]\n");
}

bool number(const char* text, double lo, double hi, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

bool parse(int argc, char** argv, Arguments& a)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        double v = 0.0;
        if (arg == "--idle-hz" || arg == "--reopen" || arg == "--seconds")
        {
            const char* t = next();
            const double hi = arg == "--reopen" ? 1000.0 : arg == "--idle-hz" ? 1000.0 : 86400.0;
            const double lo = arg == "--idle-hz" ? 0.1 : 0.0;
            if (t == nullptr || !number(t, lo, hi, v))
            {
                std::fprintf(stderr, "%s needs a number from %g to %g\n", arg.c_str(), lo, hi);
                return false;
            }
            if (arg == "--idle-hz")
                a.idleHz = v;
            else if (arg == "--reopen")
                a.reopen = static_cast<int>(v);
            else
                a.seconds = v;
        }
        else if (arg == "--vendor" || arg == "--product")
        {
            const char* t = next();
            if (t == nullptr)
            {
                std::fprintf(stderr, "%s needs a name\n", arg.c_str());
                return false;
            }
            (arg == "--vendor" ? a.vendor : a.product) = t;
        }
        else if (arg == "--audio")
            a.audio = true;
        else if (arg == "--unload-reverse")
            a.unloadReverse = true;
        else if (arg == "--fatal-x-errors")
            a.fatalXErrors = true;
        else if (arg == "--no-wm-atoms")
            a.noWmAtoms = true;
        else if (!arg.empty() && arg[0] == '-')
        {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return false;
        }
        else
            a.plugins.push_back(arg);
    }
    return !a.plugins.empty();
}

// As desktop hosts do: an X error is reported and the host goes on (Xlib's default handler would
// end the process, and plug-ins' GUI libraries leave error handling to their host).
int reportXError(Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, event->request_code);
    return 0;
}

// As GTK's handler does: any X error ends the process.
int endAtXError(Display* display, XErrorEvent* event)
{
    reportXError(display, event);
    std::fflush(stderr);
    std::abort();
}

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

const char* callName(std::int32_t opcode)
{
    switch (opcode)
    {
    case audioMasterAutomate: return "automate";
    case audioMasterBeginEdit: return "beginEdit";
    case audioMasterEndEdit: return "endEdit";
    case audioMasterSizeWindow: return "sizeWindow";
    case audioMasterUpdateDisplay: return "updateDisplay";
    default: return "call";
    }
}

struct Editor
{
    std::unique_ptr<KleoOfflineHost> host;
    Window window = 0;
    int width = 0, height = 0;
    bool open = false;
    std::size_t reported = 0;   // editor calls already printed
};

class Session
{
public:
    Session(Display* display, const Arguments& args) : display(display), args(args) {}

    int load()
    {
        HostOptions options;
        options.vendor = args.vendor;
        options.product = args.product;
        for (const auto& path : args.plugins)
        {
            auto host = std::make_unique<KleoOfflineHost>(options);
            if (!host->load(path))
            {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), host->error().c_str());
                return 2;
            }
            editors.push_back(Editor{std::move(host)});
        }
        for (std::size_t k = 0; k < editors.size(); ++k)
            if (int rc = makeWindow(k))
                return rc;
        return 0;
    }

    int openAll()
    {
        for (std::size_t k = 0; k < editors.size(); ++k)
            if (!openEditor(k))
                return 5;
        return 0;
    }

    void closeAll()
    {
        for (std::size_t k = 0; k < editors.size(); ++k)
            closeEditor(k);
    }

    void idleAll()
    {
        ++idles;
        handleWindowEvents();
        for (std::size_t k = 0; k < editors.size(); ++k)
            if (editors[k].open)
                editors[k].host->dispatch(effEditIdle);
        report();
    }

    void startAudio()
    {
        audioThread = std::thread([this] {
            audioId = std::this_thread::get_id();
            audioReady = true;
            constexpr int kFrames = 256;
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrames / 44100.0));
            std::vector<float> left(kFrames), right(kFrames);
            auto next = Clock::now();
            while (!stopAudio.load())
            {
                for (auto& e : editors)
                    e.host->processBlock({}, left.data(), right.data(), kFrames);
                ++audioBlocks;
                next += period;
                const auto now = Clock::now();
                if (next < now)
                    next = now;
                std::this_thread::sleep_until(next);
            }
        });
        while (!audioReady.load())
            std::this_thread::yield();
    }

    void stopAudioThread()
    {
        stopAudio = true;
        if (audioThread.joinable())
        {
            audioThread.join();
            say("audio %ld", audioBlocks);
        }
    }

    void unloadAll()
    {
        closeAll();
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < editors.size(); ++k)
            order.push_back(args.unloadReverse ? editors.size() - 1 - k : k);
        for (std::size_t k : order)
        {
            editors[k].host->unload();
            if (editors[k].window)
                XDestroyWindow(display, editors[k].window);
            editors[k].window = 0;
        }
        XFlush(display);
    }

    bool quitRequested() const { return quit; }
    long idleCount() const { return idles; }
    void requestQuit() { quit = true; }

    // Commands of standard input that are waiting; false at end of input.
    bool readCommands()
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (poll(&p, 1, 0) > 0)
        {
            if ((p.revents & (POLLIN | POLLHUP)) == 0)
                return true;
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            pending.append(chunk, static_cast<std::size_t>(n));
            std::size_t eol;
            while ((eol = pending.find('\n')) != std::string::npos)
            {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                command(line);
            }
        }
        return true;
    }

private:
    int makeWindow(std::size_t k)
    {
        Editor& e = editors[k];
        ERect* rect = nullptr;
        if (e.host->dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        {
            std::fprintf(stderr, "%s: no editor size\n", args.plugins[k].c_str());
            return 4;
        }
        e.width = rect->right - rect->left;
        e.height = rect->bottom - rect->top;
        if (e.width <= 0 || e.height <= 0 || e.width > 8192 || e.height > 8192)
        {
            std::fprintf(stderr, "%s: editor size %dx%d\n", args.plugins[k].c_str(), e.width, e.height);
            return 4;
        }
        const int screen = DefaultScreen(display);
        // Side by side, so that no window covers another and each can be captured from the screen.
        const int nextLeft = left;
        left += e.width + 20;
        e.window = XCreateSimpleWindow(display, RootWindow(display, screen), nextLeft, 40, static_cast<unsigned>(e.width),
                                       static_cast<unsigned>(e.height), 0, BlackPixel(display, screen),
                                       BlackPixel(display, screen));
        const std::string title = e.host->effectName();
        XStoreName(display, e.window, title.c_str());
        if (deleteAtom != None)
            XSetWMProtocols(display, e.window, &deleteAtom, 1);
        // Keys too, as a host's window takes them for its shortcuts: what the editor leaves comes here.
        XSelectInput(display, e.window, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
        XMapWindow(display, e.window);
        XSync(display, False);
        say("window %zu %lu %dx%d", k, static_cast<unsigned long>(e.window), e.width, e.height);
        return 0;
    }

    bool openEditor(std::size_t k)
    {
        Editor& e = editors[k];
        if (e.open)
            return true;
        const VstIntPtr rc = e.host->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(e.window));
        XSync(display, False);
        say("open %zu %ld", k, static_cast<long>(rc));
        if (rc == 0)
            return false;
        e.open = true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, e.window, &root, &parent, &children, &count))
        {
            for (unsigned int i = 0; i < count; ++i)
                say("child %zu %lu", k, static_cast<unsigned long>(children[i]));
            if (children)
                XFree(children);
        }
        return true;
    }

    void closeEditor(std::size_t k)
    {
        Editor& e = editors[k];
        if (!e.open)
            return;
        e.host->dispatch(effEditClose);
        e.open = false;
        XSync(display, False);
        say("close %zu", k);
    }

    void handleWindowEvents()
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && deleteAtom != None &&
                static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom)
                quit = true;
            else if (event.type == KeyPress || event.type == KeyRelease)
                reportKey(event.xkey);
        }
    }

    void reportKey(XKeyEvent& key)
    {
        for (std::size_t k = 0; k < editors.size(); ++k)
            if (editors[k].window == key.window)
            {
                const KeySym sym = XLookupKeysym(&key, 0);
                const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
                say("key %zu %s %s", k, key.type == KeyPress ? "down" : "up", name != nullptr ? name : "?");
            }
    }

    const char* threadName(std::thread::id id) const
    {
        if (id == guiId)
            return "gui";
        if (args.audio && id == audioId)
            return "audio";
        return "other";
    }

    void report()
    {
        for (std::size_t k = 0; k < editors.size(); ++k)
        {
            Editor& e = editors[k];
            const HostRecords r = e.host->records();
            for (; e.reported < r.editorCalls.size(); ++e.reported)
            {
                const HostCall& c = r.editorCalls[e.reported];
                const double value = c.opcode == audioMasterAutomate ? static_cast<double>(c.opt)
                                                                     : static_cast<double>(c.value);
                say("record %zu %s index=%d value=%g thread=%s", k, callName(c.opcode), c.index, value,
                    threadName(c.thread));
            }
        }
    }

    void command(const std::string& line)
    {
        if (line == "quit")
            quit = true;
        else if (line == "sync")
        {
            idleAll();
            say("synced %ld", idles);
        }
        else if (line.rfind("idle ", 0) == 0)
        {
            const long n = std::strtol(line.c_str() + 5, nullptr, 10);
            for (long i = 0; i < n && i < 100000; ++i)
                idleAll();
            say("idled %ld", n);
        }
        else if (line.rfind("keydown ", 0) == 0 || line.rfind("keyup ", 0) == 0)
        {
            const bool down = line[3] == 'd';
            long character = 0, virt = 0, modifiers = 0;
            if (std::sscanf(line.c_str() + (down ? 8 : 6), "%ld %ld %ld", &character, &virt, &modifiers) < 2)
                return;
            for (std::size_t k = 0; k < editors.size(); ++k)
                if (editors[k].open)
                {
                    const VstIntPtr answer = editors[k].host->dispatch(down ? effEditKeyDown : effEditKeyUp,
                                                                       static_cast<std::int32_t>(character), virt,
                                                                       nullptr, static_cast<float>(modifiers));
                    say("keyanswer %zu %s %ld", k, down ? "down" : "up", static_cast<long>(answer));
                }
        }
        else if (line.rfind("set ", 0) == 0 || line.rfind("get ", 0) == 0)
        {
            const bool set = line[0] == 's';
            unsigned long k = 0;
            int index = 0;
            float value = 0.0f;
            if (std::sscanf(line.c_str() + 4, "%lu %d %f", &k, &index, &value) < (set ? 3 : 2) || k >= editors.size())
                return;
            if (set)
                editors[k].host->setParameter(index, value);
            say("value %lu %d %.9g", k, index, static_cast<double>(editors[k].host->getParameter(index)));
        }
        else if (line == "close")
        {
            closeAll();
            idleAll();
        }
        else if (line == "open")
        {
            if (openAll() != 0)
                quit = true;
            idleAll();
        }
        else if (line == "reopen")
        {
            closeAll();
            if (openAll() != 0)
                quit = true;
            idleAll();
        }
    }

    Display* display;
    const Arguments& args;
    Atom deleteAtom = args.noWmAtoms ? None : XInternAtom(display, "WM_DELETE_WINDOW", False);
    std::vector<Editor> editors;
    int left = 40;  // where the next window goes
    std::thread::id guiId = std::this_thread::get_id();
    std::thread audioThread;
    std::thread::id audioId;
    std::atomic<bool> audioReady{false};
    long audioBlocks = 0;  // the audio thread's until it is joined
    std::atomic<bool> stopAudio{false};
    bool quit = false;
    long idles = 0;
    std::string pending;
};
} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parse(argc, argv, args))
    {
        usage();
        return 1;
    }
    // Plug-ins may use Xlib from their own threads too.
    XInitThreads();
    XSetErrorHandler(args.fatalXErrors ? endAtXError : reportXError);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display (set DISPLAY, or run under xvfb-run)\n");
        return 3;
    }
    int rc = 0;
    {
        Session session(display, args);
        rc = session.load();
        if (rc == 0)
            rc = session.openAll();
        for (int i = 0; rc == 0 && i < args.reopen; ++i)
        {
            for (int j = 0; j < 3; ++j)
                session.idleAll();
            session.closeAll();
            rc = session.openAll();
        }
        if (rc == 0)
        {
            if (args.audio)
                session.startAudio();
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / args.idleHz));
            const auto end = args.seconds >= 0.0
                                 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(args.seconds))
                                 : Clock::time_point::max();
            auto next = Clock::now();
            while (!session.quitRequested() && Clock::now() < end)
            {
                if (!session.readCommands())
                    break;
                if (session.quitRequested())
                    break;
                session.idleAll();
                next += period;
                const auto now = Clock::now();
                if (next < now)
                    next = now;
                // Wake for the next idle, or at once when a command comes.
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
                pollfd p{STDIN_FILENO, POLLIN, 0};
                poll(&p, 1, static_cast<int>(std::max<long long>(0, wait)));
            }
            session.stopAudioThread();
        }
        session.unloadAll();
    }
    XCloseDisplay(display);
    say("done");
    return rc;
}
