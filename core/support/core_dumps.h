#pragma once
// The programs hold patient records and keys in memory: a crash must not
// leave them in a core file, nor may another process of the same user read
// that memory through the debugging interfaces.

namespace genogram::support {

// Sets the core file size limit (soft and hard) to zero and marks the process
// not dumpable. True when both took. Call first thing in main(): the marks do
// not survive an exec of another program, which calls it again.
bool disableCoreDumps();

}  // namespace genogram::support
