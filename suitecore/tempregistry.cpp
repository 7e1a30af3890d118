/*
 * Keeps paths in a static table that a signal handler can walk without locks or allocation.
 * Registering claims a free slot and publishes the path, unregistering finds a slot by its text
 * and frees it, and removal unlinks the used ones without changing their state.
 */
#include "tempregistry.h"

#include <atomic>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;

// free -> busy (being written or cleared) -> used -> busy -> free. The
// handler reads only used slots, whose path is complete.
enum : int { kFree = 0, kBusy = 1, kUsed = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathBytes];
};

Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

} // namespace

void registerTemporary(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length == 0 || length >= kPathBytes)
        return;
    for (Slot& slot : slots) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire))
            continue;
        std::memcpy(slot.path, path, length + 1);
        // Stored after the copy with release order, so a reader that acquires kUsed sees the whole
        // path.
        slot.state.store(kUsed, std::memory_order_release);
        return;
    }
}

void unregisterTemporary(const char* path)
{
    // One call frees at most one slot, so a path registered twice needs two calls.
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != kUsed || std::strcmp(slot.path, path) != 0)
            continue;
        int expected = kUsed;
        if (slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
            slot.path[0] = '\0';
            slot.state.store(kFree, std::memory_order_release);
            return;
        }
    }
}

void removeAllTemporaries()
{
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kUsed)
            unlink(slot.path);
}
