#pragma once

// The editor host tool (kleo_vst_editor, KLEO_VST_EDITOR) run as a child process the way the X
// tests drive it: commands in, event lines out; screenshots of its windows (XScreenshot.h);
// copies of a plug-in under names of their own. For tests that run under a private X server
// (PrivateXServer.h).
#include "VstguiTestSupport.h"
#include "XScreenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace kleo::test
{
// The editor host tool as a child process: commands in, event lines out.
class EditorHost
{
public:
    explicit EditorHost(const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{KLEO_VST_EDITOR};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, KLEO_VST_EDITOR, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toHost = in[1];
        fromHost = out[0];
    }
    ~EditorHost()
    {
        if (pid > 0)
        {
            send("quit");
            finish();
        }
        if (toHost >= 0)
            close(toHost);
        if (fromHost >= 0)
            close(fromHost);
    }

    bool running() const { return pid > 0; }
    // The tool's process id (also its main thread's, the host's GUI thread), or -1.
    pid_t processId() const { return pid; }
    void send(const std::string& command)
    {
        const std::string line = command + "\n";
        [[maybe_unused]] const auto n = write(toHost, line.data(), line.size());
    }

    // Reads lines until one starts with `prefix` and answers it; every line read is kept. Empty when
    // the tool ends first (or after a minute, which only guards against a hung test).
    std::string waitFor(const std::string& prefix)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            std::size_t eol;
            while ((eol = buffer.find('\n')) != std::string::npos)
            {
                std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 1);
                lines.push_back(line);
                if (line.rfind(prefix, 0) == 0)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return {};
            pollfd p{fromHost, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                return {};
            char chunk[512];
            const ssize_t n = read(fromHost, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Closes the input (the tool quits), reads the rest and answers the exit status.
    int finish()
    {
        if (pid <= 0)
            return exitStatus;
        close(toHost);
        toHost = -1;
        waitFor("\x01never");
        // A tool that hangs (a plug-in stuck in a loop of its own) is ended after a minute more,
        // so that a failing test ends too.
        const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (exited >= 0)
        {
            pollfd p{exited, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0)
                kill(pid, SIGKILL);
            close(exited);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus;
    }

    std::vector<std::string> linesStarting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    std::vector<std::string> lines;

private:
    pid_t pid = -1;
    int toHost = -1, fromHost = -1;
    int exitStatus = -1;
    std::string buffer;
};

// What a command prints, or empty when it fails.
inline std::string commandOutput(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        out += chunk;
    return pclose(pipe) == 0 ? out : std::string();
}

// The window id in a "window K ID WxH" line.
inline std::string windowId(const std::string& line)
{
    const auto a = line.find(' ', 7);
    const auto b = line.find(' ', a + 1);
    return line.substr(a + 1, b - a - 1);
}

// Idles the editor host until `done` holds; a generous limit (600 synced idles) only ends a hung
// run. False when the host stopped answering or the limit was reached.
template <class Done>
bool idleUntil(EditorHost& host, Done done)
{
    for (int i = 0; i < 600; ++i)
    {
        if (done())
            return true;
        host.send("sync");
        if (host.waitFor("synced").empty())
            return false;
    }
    return done();
}

// A copy of a plug-in under a name of its own, so that each load is a shared object of its own.
class PluginCopy
{
public:
    PluginCopy(const char* source, const char* tag)
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile(juce::String("kleo-copy-") + tag, ".so"))
    {
        juce::File(source).copyFileTo(file);
    }
    ~PluginCopy() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }

private:
    juce::File file;
};
} // namespace kleo::test
