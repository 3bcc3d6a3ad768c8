#pragma once

// An X server of the test's own (Xvfb on a free display number) for tests that open windows,
// click and take screenshots: tests running at the same time would otherwise share one screen,
// where their windows overlap and a click lands on whichever is on top. Making one sets DISPLAY
// for this process and the programs it starts; the destructor stops the server and puts the
// previous DISPLAY back.
//
// Usable only when Xvfb, xdotool and ImageMagick's import are installed: `missing()` names what
// is not. Tests skip then, except where KLEO_REQUIRE_X is set (the test command sets it), where
// they fail.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kleo::test
{
class PrivateXServer
{
public:
    PrivateXServer()
    {
        if (!missing().empty())
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // Xvfb writes the display number it took to this descriptor once it accepts clients.
        std::string fd = std::to_string(fds[1]);
        // -noreset: a server that resets whenever its last client goes drops a client connecting at
        // that moment (xdotool, the host tool, the window manager come and go).
        std::string args[] = {"Xvfb", "-displayfd", fd, "-screen", "0", "2400x1200x24", "-nolisten", "tcp", "-noreset"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                        args[5].data(), args[6].data(), args[7].data(), args[8].data(), nullptr};
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // The server ends with the test, however the test ends (a crash, a kill, a timeout).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            close(fds[0]);
            execvp("Xvfb", argv);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid <= 0 || number.empty())
        {
            stop();
            return;
        }
        if (const char* old = std::getenv("DISPLAY"))
            previous = old, hadPrevious = true;
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~PrivateXServer()
    {
        stop();
        if (hadPrevious)
            setenv("DISPLAY", previous.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const { return !display.empty(); }
    const std::string& name() const { return display; }

    // What is missing for X tests here, or empty.
    static std::string missing()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
                return std::string("no ") + tool;
        return {};
    }
    static bool required() { return std::getenv("KLEO_REQUIRE_X") != nullptr; }

private:
    void stop()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        pid = -1;
        display.clear();
    }

    pid_t pid = -1;
    std::string display;
    std::string previous;
    bool hadPrevious = false;
};
} // namespace kleo::test

// In a test body or a fixture's SetUp: a skip (a failure where KLEO_REQUIRE_X is set) when the
// server could not run.
#define KLEO_REQUIRE_X_SERVER(server)                                                              \
    if (!(server).running())                                                                       \
    {                                                                                              \
        const std::string why = ::kleo::test::PrivateXServer::missing();                           \
        if (::kleo::test::PrivateXServer::required())                                              \
            FAIL() << "X tests must run here: " << (why.empty() ? "Xvfb did not start" : why);    \
        GTEST_SKIP() << (why.empty() ? "Xvfb did not start" : why);                                \
    }

// In a test body: a private X server for the rest of the test, or a skip (a failure where
// KLEO_REQUIRE_X is set) when none can run.
#define KLEO_PRIVATE_X_SERVER(server)                                                              \
    ::kleo::test::PrivateXServer server;                                                           \
    KLEO_REQUIRE_X_SERVER(server)
