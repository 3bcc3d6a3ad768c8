#pragma once

// Runs a call that may never return (a reader blocked on a FIFO, a loop over a device that never
// ends) in a child process, so that a test can fail instead of hanging: the parent waits for the
// child's answer on a pipe, up to a time limit that only ends a hung run, and kills the child then.
// PausedChild runs a call in a child process that then lives on until the test kills it, as a host
// that crashes after it did something.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace kleo::test
{
// The text `call` returned in a forked child, or nothing when the child did not finish within
// `limit` (it is killed then) or did not end normally. The child runs only `call` and ends with
// _exit: no test assertions in it, its answer is the text.
template <class Call>
std::optional<std::string> runInChild(Call&& call, std::chrono::seconds limit = std::chrono::seconds(60))
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0)
    {
        ::close(fds[0]);
        const std::string answer = call();
        for (std::size_t done = 0; done < answer.size();)
        {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0 && errno != EINTR)
                ::_exit(2);
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        ::_exit(0);
    }
    ::close(fds[1]);

    std::string answer;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ended = true;
        else
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

// A forked child that runs `call`, says the text it returned (one line) and then waits to be
// killed: the parent looks at what the child did while it still lives, then kills it with SIGKILL,
// so no destructor and no exit handler of the child runs. A child that ends or dies by itself
// says nothing more; waitForEnd tells how it ended. No test assertions in the child.
class PausedChild
{
public:
    template <class Call>
    explicit PausedChild(Call&& call)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ < 0)
        {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (pid_ == 0)
        {
            ::close(fds[0]);
            const std::string line = call() + "\n";
            for (std::size_t done = 0; done < line.size();)
            {
                const ssize_t n = ::write(fds[1], line.data() + done, line.size() - done);
                if (n <= 0 && errno != EINTR)
                    ::_exit(2);
                done += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        in_ = fds[0];
    }

    ~PausedChild()
    {
        kill();
        if (in_ >= 0)
            ::close(in_);
    }

    PausedChild(const PausedChild&) = delete;
    PausedChild& operator=(const PausedChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The child's line without its end, waiting a minute at most (which only ends a hung run);
    // nothing when the child ended or died before it said it.
    std::optional<std::string> said()
    {
        std::string text;
        while (in_ >= 0 && text.find('\n') == std::string::npos)
        {
            pollfd p{in_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 60000);
            if (ready < 0 && errno == EINTR)
                continue;
            char buffer[256];
            const ssize_t n = ready > 0 ? ::read(in_, buffer, sizeof buffer) : 0;
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        if (in_ < 0)
            return std::nullopt;
        return text.substr(0, text.find('\n'));
    }

    // SIGKILL, then the child is reaped. True when that signal ended it.
    bool kill()
    {
        if (pid_ <= 0 || reaped_)
            return false;
        ::kill(pid_, SIGKILL);
        const int status = waitForEnd();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Waits for the child to end (by itself or killed) and answers its wait status.
    int waitForEnd()
    {
        if (pid_ <= 0)
            return -1;
        if (!reaped_)
        {
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR)
            {
            }
            reaped_ = true;
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};
} // namespace kleo::test
