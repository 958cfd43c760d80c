// Making a frame unit allocates nothing: the stream's buffers are made once
// with the encoder. Counted through the global operator new of this test
// program (libx264's own fixed pools come from malloc and are not counted).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/video/live_video.h"

// Replacing the global operators pairs malloc with free on purpose; GCC cannot
// see that through the inlined replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_news{0};
}

void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vistrel::sim {
namespace {

TEST(VideoUnits, MakingUnitsAllocatesNothing) {
    Live_Video video(16, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    // The counter sees this program's allocations. A call of operator new
    // itself may not be elided, unlike a new-expression.
    const long probe = g_news.load();
    void* volatile probe_block = ::operator new(sizeof(int));
    ::operator delete(probe_block);
    ASSERT_EQ(g_news.load(), probe + 1);

    const long before = g_news.load();
    size_t bytes = 0;
    for (int i = 0; i < 60; ++i) {  // key frames, predicted frames and view changes
        if (i % 20 == 10) video.Set_View(i % 4, 0, i % 16);
        bytes += video.Next_Unit(847000000 + i / 25, static_cast<uint32_t>(i % 25)).size();
    }
    EXPECT_EQ(g_news.load() - before, 0);
    EXPECT_GT(bytes, 0u);
}

}  // namespace
}  // namespace vistrel::sim
