#pragma once
// A seam for fault-injection tests of every write path. Inert until a test
// arms it: then the n-th write-side call from that moment (a write, a sync, a
// close, a rename or a removal, of a whole file, an archive edited in place,
// its journal or a folder, counted together) fails with the given errno, as
// a disk error would. failAt models a passing error (later calls succeed, so
// a rollback can put old bytes back); failFrom models a disk that stays full.
// endProcessAfter models a crash: the process aborts as the call after the
// n-th begins, so the n-th call is the last to have happened.
//
// failLocksWith makes every lock attempt fail with the given errno, as on a
// file system without locks (ENOLCK); waitForLocksUpTo shortens the time a
// lock another program holds is waited for; pauseAt runs a test's action as
// a writer reaches one of its moments, so a test can let a second program in
// at exactly that moment.

#include <chrono>
#include <functional>
#include <optional>

namespace wright {

// The moments of a write a test can pause at.
enum class WriteMoment {
    StampCheck,  // a whole-file writer checks that the target is as it was read
    Rename,      // a whole-file writer renames its temporary file over the target
    Commit,      // an in-place save, every field written, begins its commit
};

class WriteFaults {
public:
    static void failAt(int n, int error);
    static void failFrom(int n, int error);
    static void endProcessAfter(int n);
    static void failLocksWith(int error);
    static void waitForLocksUpTo(std::chrono::milliseconds wait);
    static void pauseAt(WriteMoment moment, std::function<void()> action);
    static void disarm();
    // Write-side calls seen since the seam was last armed or disarmed.
    static int calls();

    // Called before each write-side call: the errno to fail with, or 0.
    static int next();
    // Called before each lock attempt: the errno to fail with, or 0.
    static int nextLock();
    // The wait a test set for locks, if it set one.
    static std::optional<std::chrono::milliseconds> lockWait();
    // Called as a writer reaches a moment.
    static void reach(WriteMoment moment);
};

}  // namespace wright
