// Delivery of window messages: "send" runs a call on the window thread and waits for it, "post"
// queues it. Sent and posted calls share one queue in order. The window thread never blocks on a
// worker that is blocked on it: every wait there for a worker goes through waitServing, which keeps
// running queued calls while it waits.
#pragma once

#include <functional>

class Event;

namespace WindowMessenger {

// Makes the calling thread the window thread. Call once at start-up, after the application object
// exists. Without init the application object's thread is taken on first use; with no
// application object send and post run the call at once on the calling thread.
void init();
// Forgets the window thread (tests): calls still queued are dropped and later calls run at once,
// until the next init.
void shutdown();
bool onWindowThread();
// Runs fn on the window thread and returns when it has run (directly when already there).
void send(std::function<void()> fn);
// Queues fn to the window thread and returns (directly when init has not run).
void post(std::function<void()> fn);
// Waits for e at most timeoutMs (negative: without limit). On the window thread, queued calls
// still run while it waits. True when e was signalled (and, auto-reset, consumed).
bool waitServing(Event& e, int timeoutMs);
// Runs every queued call now; on the window thread only (tests and nested loops).
void processPending();

}  // namespace WindowMessenger
