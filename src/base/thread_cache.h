// The allocator's cache of the calling thread.
#pragma once

namespace veltrane {

// Gives the blocks that the calling thread has freed, and keeps for its next allocations, back to
// the allocator that all threads share. For a thread that is about to wait long, such as one that
// relays a quiet stream: a thousand of them would otherwise sit on what each last used. Does
// nothing where the allocator keeps no such cache.
void ReleaseThreadCache();

}  // namespace veltrane
