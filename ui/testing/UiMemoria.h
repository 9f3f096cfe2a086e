// The heap that windows opened and closed leave behind, read apart from what Qt and the C library keep for
// a while of their own accord and let go on a clock of their own.
#pragma once
#include <cstddef>

namespace Zuv::Ui::Testing {

// While it lives, what the heap holds follows only what the windows did, not how long the test took nor how
// busy the machine was:
// - Qt's pixmap cache keeps nothing. It keeps every icon a tool button paints at another size, under the
//   key of the icon's own picture, and the style's standard icons are new pictures for every window that
//   asks for them (a grid's column chooser, a sub-window's title buttons): a window opened and closed left
//   about 2 KB there until the cache reached its limit (10 MB), and the keys' names went only as the
//   cache's 30-second timer ran.
// - Qt's global thread pool, to which the raster engine hands large fills, runs a single thread that does
//   not expire: left alone it starts threads as the load of the machine demands (each with an event
//   dispatcher and a heap cache of its own) and ends them after 30 idle seconds.
// Both are restored at the end.
class TMedidaDoHeap {
public:
    TMedidaDoHeap();
    ~TMedidaDoHeap();
    TMedidaDoHeap(const TMedidaDoHeap&) = delete;
    TMedidaDoHeap& operator=(const TMedidaDoHeap&) = delete;

    // The bytes the process holds from malloc (its heaps' and its mapped blocks'), for the difference between
    // two readings. The C library counts as held the small blocks each thread keeps freed for its next
    // requests, as many as the last frees left; this thread's are filled to the brim first, so that they
    // weigh the same in every reading.
    std::size_t EmUso() const;

private:
    int FLimiteDoCache = 0;
    int FMaximoDeThreads = 0;
    int FExpiracao = 0;
};

} // namespace Zuv::Ui::Testing
