/*
 * A single process-wide State backs every static method: the arming calls reset or edit it, and
 * the writers' hooks read it. next counts each write-side call and returns the armed errno or 0.
 * nextLock and lockWait hand back the lock settings, and reach runs a paused action at most once.
 */
#include "fileio/write_faults.h"

#include <cstdlib>
#include <utility>

namespace wright {
namespace {

struct State {
    int failAt = 0;  // 0: disarmed
    bool sticky = false;
    int error = 0;
    int calls = 0;
    int endAfter = -1;  // -1: the process goes on
    int lockError = 0;
    std::optional<std::chrono::milliseconds> lockWait;
    std::optional<WriteMoment> pauseMoment;
    std::function<void()> pauseAction;
};

State state;

}  // namespace

// Arming the calls leaves the lock fault and the pause as they are.
void WriteFaults::failAt(int n, int error) {
    state.failAt = n;
    state.sticky = false;
    state.error = error;
    state.calls = 0;
    state.endAfter = -1;
}

void WriteFaults::failFrom(int n, int error) {
    // failAt clears sticky, so sticky is set only after it.
    failAt(n, error);
    state.sticky = true;
}

void WriteFaults::endProcessAfter(int n) {
    // Disarms the failures and zeroes the count before setting the limit.
    failAt(0, 0);
    state.endAfter = n;
}

void WriteFaults::failLocksWith(int error) {
    state.lockError = error;
}

void WriteFaults::waitForLocksUpTo(std::chrono::milliseconds wait) {
    state.lockWait = wait;
}

std::optional<std::chrono::milliseconds> WriteFaults::lockWait() {
    return state.lockWait;
}

void WriteFaults::pauseAt(WriteMoment moment, std::function<void()> action) {
    state.pauseMoment = moment;
    state.pauseAction = std::move(action);
}

void WriteFaults::disarm() {
    // Unlike failAt, this also clears the lock fault, the wait and the pause.
    state = State{};
}

int WriteFaults::calls() {
    return state.calls;
}

int WriteFaults::next() {
    // The check comes before the increment: with endAfter 2, calls one and two happen and the
    // third aborts.
    if (state.endAfter >= 0 && state.calls >= state.endAfter) std::abort();
    ++state.calls;
    if (state.failAt == 0) return 0;
    // With failAt 3, non-sticky fails only call 3; sticky fails calls 3, 4, 5 and onward.
    if (state.calls == state.failAt || (state.sticky && state.calls > state.failAt)) return state.error;
    return 0;
}

int WriteFaults::nextLock() {
    return state.lockError;
}

void WriteFaults::reach(WriteMoment moment) {
    if (state.pauseAction && state.pauseMoment == moment) {
        // Once: the action may itself write through the same seam.
        const std::function<void()> action = std::exchange(state.pauseAction, nullptr);
        action();
    }
}

}  // namespace wright
