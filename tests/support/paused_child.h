#pragma once
// Work in a child process that stops at a point of its own choosing until the
// parent lets it go on: a second program caught in the middle of a write, so
// that a test can act in that moment. POSIX only (fork).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace wright::testing {

class PausedChild {
public:
    // The child runs `work`, which calls the pause it is given once, where
    // it is to stop; the child ends with status 0 when `work` returns, 1 when
    // it throws. The constructor returns once the child has paused (paused())
    // or ended without pausing.
    explicit PausedChild(const std::function<void(const std::function<void()>& pause)>& work) {
        int toParent[2], toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) throw std::runtime_error("no pipe");
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            int status = 1;
            try {
                work([&] {
                    char c = 'p';
                    (void)!::write(toParent[1], &c, 1);
                    (void)!::read(toChild[0], &c, 1);
                });
                status = 0;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "the paused child's work failed: %s\n", error.what());
            }
            std::_Exit(status);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        fromChild_ = toParent[0];
        toChild_ = toChild[1];
        char c = 0;
        paused_ = ::read(fromChild_, &c, 1) == 1;
    }
    PausedChild(const PausedChild&) = delete;
    PausedChild& operator=(const PausedChild&) = delete;

    bool paused() const { return paused_; }

    // Lets the child go on and waits for its end: its exit status, or -1.
    int finish() {
        char c = 'g';
        (void)!::write(toChild_, &c, 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(fromChild_);
        ::close(toChild_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int fromChild_ = -1, toChild_ = -1;
    bool paused_ = false;
};

}  // namespace wright::testing
