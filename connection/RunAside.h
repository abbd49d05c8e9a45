// Reader calls from the window thread that must not freeze it: the call runs on a helper thread
// while the window thread keeps painting, running its timers and serving sent calls; the
// operator's input waits in the queue until the call is done.
#pragma once

#include <functional>

namespace orvel {

// Runs work on a helper thread and returns its result once it is done. Without a thread to be
// had the work runs here, as the plain call would.
bool runAside(const std::function<bool()>& work);

// True while a runAside of the window thread is waiting for its work (a close must wait too).
bool runAsideActive();

}  // namespace orvel
