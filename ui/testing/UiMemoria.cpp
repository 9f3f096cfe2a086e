// The heap that windows opened and closed leave behind.
#include "UiMemoria.h"
#include <array>
#include <cstdlib>
#include <malloc.h>
#include <QPixmapCache>
#include <QThreadPool>

namespace Zuv::Ui::Testing {

namespace {

// Where each block taken for a reading is written, so that the compiler cannot leave out taking it.
void* volatile GUltimoBloco = nullptr;

} // namespace

TMedidaDoHeap::TMedidaDoHeap()
    : FLimiteDoCache(QPixmapCache::cacheLimit()),
      FMaximoDeThreads(QThreadPool::globalInstance()->maxThreadCount()),
      FExpiracao(QThreadPool::globalInstance()->expiryTimeout()) {
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(0);
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(1);
    // The threads started so far end now, not when their idle time runs out in the middle of a measure.
    pool.waitForDone();
}

TMedidaDoHeap::~TMedidaDoHeap() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.waitForDone();
    pool.setMaxThreadCount(FMaximoDeThreads);
    pool.setExpiryTimeout(FExpiracao);
    QPixmapCache::setCacheLimit(FLimiteDoCache);
}

std::size_t TMedidaDoHeap::EmUso() const {
    // glibc keeps up to 7 freed blocks (unless tuned otherwise) of each of 64 sizes, 16 bytes apart, for
    // requests of up to 1032 bytes, and a block freed goes there while its size has room. More blocks than
    // that taken and freed again leave every size full, whatever it held before.
    constexpr std::size_t Tamanhos = 64;
    constexpr std::size_t PorTamanho = 16;
    std::array<void*, Tamanhos * PorTamanho> blocos{};
    for (std::size_t t = 0; t < Tamanhos; ++t)
        for (std::size_t i = 0; i < PorTamanho; ++i)
            GUltimoBloco = blocos[t * PorTamanho + i] = std::malloc(24 + 16 * t);
    for (void* bloco : blocos)
        std::free(bloco);
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace Zuv::Ui::Testing
