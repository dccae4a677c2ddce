#pragma once
// Files a user cannot read only stay unreadable for someone bound by their mode: the tests may
// run as root, who is not. These run a piece of a test as an ordinary user where needed.
#include <functional>
#include <string>

namespace duel_test {

// Runs `body` in a child process (as the user "nobody" when the tests run as root) and gives
// its result: 0 for a pass, another number for the first check that failed; -1 if it did not
// end normally. Files the child must reach need modes that let "nobody" in.
int RunUnprivileged(const std::function<int()>& body);

// What to put before a shell command so that it runs as that user ("" when not root).
std::string UnprivilegedCommandPrefix();

}  // namespace duel_test
