#pragma once
// How a core tells the program that called it what it is doing, as it goes:
// a window puts each report in its Log, wright prints the few a user needs.
// What a report carries is the core's to say: the step reached, a line
// already worded, or both.

#include <functional>

namespace wright {

template <class... Report>
using Progress = std::function<void(Report...)>;

}  // namespace wright
