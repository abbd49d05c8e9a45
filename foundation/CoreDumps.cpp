/*
 * The first call changes both process-wide settings; a static flag makes later calls return at
 * once.
 */
#include "foundation/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void turnOffCoreDumps() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}
