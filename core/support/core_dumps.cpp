#include "support/core_dumps.h"

#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace genogram::support {

bool disableCoreDumps() {
    struct rlimit none {};
    none.rlim_cur = 0;
    none.rlim_max = 0;
    bool ok = ::setrlimit(RLIMIT_CORE, &none) == 0;
#if defined(__linux__)
    // Also keeps ptrace and /proc/<pid>/mem to the administrator.
    ok = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ok;
#endif
    return ok;
}

}  // namespace genogram::support
