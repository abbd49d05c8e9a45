// A process that holds a secret (a tag password, a key) writes no core dump of itself: a crash
// would otherwise leave the secret's bytes in a file anyone who finds it can read.
#pragma once

// Marks the process not dumpable and sets its core size limit to 0 (soft and hard, so nothing it
// starts later can raise it again). Cheap and idempotent; call it before the secret is held.
void turnOffCoreDumps();
