#pragma once

// Runs a call that may never return (a reader blocked on a FIFO, a loop over a device that never
// ends) in a child process, so that a test can fail instead of hanging: the parent waits for the
// child's answer on a pipe, up to a time limit that only ends a hung run, and kills the child then.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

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
} // namespace kleo::test
