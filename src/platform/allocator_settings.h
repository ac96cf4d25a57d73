#pragma once

namespace vellumark::platform {

// Large blocks (256 KiB and more) come from the system and go back to it as soon as they are
// freed, for the whole process. glibc otherwise raises that bound to the size of each large
// block freed, up to 32 MiB: after one long history is read, the next reads' blocks come from
// the heap, where tens of megabytes stay resident between reads. Called once, first thing in
// main.
void return_large_blocks_when_freed();

}  // namespace vellumark::platform
