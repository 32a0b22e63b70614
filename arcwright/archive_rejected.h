#pragma once

#include <stdexcept>
#include <string>

namespace wright::arcwright {

// A file that is not the archive the caller asked for; the message says why.
class ArchiveRejected : public std::runtime_error {
public:
    explicit ArchiveRejected(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace wright::arcwright
