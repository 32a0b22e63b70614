#pragma once
// A file-size limit for the life of the object: the system then refuses the
// bytes of a write beyond it, as a full disk would, for any account. Windows
// has no such limit: a test that sets one starts with
// WRIGHT_POSIX_ONLY(kNeedsFileSizeLimit) (tests/support/posix_only.h).

#include "tests/support/posix_only.h"

#include <gtest/gtest.h>

#include <cstdint>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace wright::testing {

inline constexpr const char* kNeedsFileSizeLimit = "Windows has no file-size limit (setrlimit) to stand for a full disk";

class FileSizeLimit {
public:
#ifdef _WIN32
    explicit FileSizeLimit(std::uint64_t) { ADD_FAILURE() << kNeedsFileSizeLimit << ": this test must skip on Windows"; }
#else
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
#endif

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

#ifndef _WIN32
private:
    rlimit saved_{};
#endif
};

}  // namespace wright::testing
