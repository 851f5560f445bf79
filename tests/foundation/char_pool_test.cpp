#include "foundation/char_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Counts to class sizes at every edge of the table: nothing between 4 KiB
// and 1 MiB, so any count from 4097 up gets the 1 MiB class.
TEST(CharPool, RoundUpSizeTable) {
  const struct {
    std::uint32_t n, size;
  } cases[] = {
      {0, 512},           {1, 512},           {512, 512},         {513, 1024},
      {1024, 1024},       {1025, 2048},       {2048, 2048},       {2049, 4096},
      {4096, 4096},       {4097, 1048576},    {8192, 1048576},    {16385, 1048576},
      {65536 + 16, 1048576}, {1048576, 1048576}, {1048577, 2097152}, {2097152, 2097152},
      {2097153, 4194304}, {4194304, 4194304}, {4194305, 8388608}, {8388608, 8388608},
      {8388609, 0},       {0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t size = 12345;
    vrkCharPool::RoundUpSize(c.n, size);
    EXPECT_EQ(size, c.size) << c.n;
  }
}

TEST(CharPool, AllocOnlyForClassSizes) {
  vrkCharPool pool;
  for (std::uint32_t size : vrkCharPool::kClassSizes) {
    char* p = pool.Alloc(size);
    ASSERT_NE(p, nullptr) << size;
    // The whole buffer is ours: ASan catches a short one.
    std::memset(p, 0xAB, size);
    pool.Free(size, p);
  }
  // 8 KiB and 16 KiB are classes although the rounding never asks for them;
  // the sizes between the classes are not.
  EXPECT_EQ(vrkCharPool::kClassCount, 10u);
  const std::uint32_t notClasses[] = {0, 1, 3000, 8191, 32768, 65536, 131072, 524288, 8388609};
  for (std::uint32_t size : notClasses) EXPECT_EQ(pool.Alloc(size), nullptr) << size;
}

TEST(CharPool, FreedBufferIsHandedOutAgainFirst) {
  vrkCharPool pool;
  char* a = pool.Alloc(1024);
  char* b = pool.Alloc(1024);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  pool.Free(1024, a);
  EXPECT_EQ(pool.Alloc(1024), a);
  pool.Free(1024, a);
  pool.Free(1024, b);
}

// A class takes 32 buffers from the heap at once, then twice as many as
// the block before: the first 32 lie side by side, the 33rd starts a block.
TEST(CharPool, AClassGrowsByThirtyTwoThenByDoubling) {
  vrkCharPool pool;
  std::vector<char*> taken;
  for (int i = 0; i < 32 + 64 + 1; ++i) {
    taken.push_back(pool.Alloc(512));
    ASSERT_NE(taken.back(), nullptr);
  }
  auto sideBySide = [&](int from, int count) {
    for (int i = from + 1; i < from + count; ++i)
      if (taken[i] != taken[i - 1] + 512) return false;
    return true;
  };
  EXPECT_TRUE(sideBySide(0, 32));
  EXPECT_NE(taken[32], taken[31] + 512);
  EXPECT_TRUE(sideBySide(32, 64));
  EXPECT_NE(taken[96], taken[95] + 512);
  for (char* p : taken) pool.Free(512, p);
}

TEST(CharPool, ForeignBuffersAndWrongSizesAreIgnored) {
  vrkCharPool pool;
  char local[512];
  pool.Free(512, local);      // not from the pool
  pool.Free(512, nullptr);
  char* p = pool.Alloc(2048);
  pool.Free(3000, p);         // not a class size: kept out
  pool.Free(4096, p);         // another class's buffer: ignored
  char* q = pool.Alloc(4096);
  EXPECT_NE(q, p);
  EXPECT_NE(q, local);
  pool.Free(2048, p);
  pool.Free(4096, q);
}

// A payload of exactly a class size padded by one cipher block must get a
// buffer with room for the padding when the caller asks for length + 16.
TEST(CharPool, PaddedRequestForExactClassSizeFits) {
  std::uint32_t size = 0;
  vrkCharPool::RoundUpSize(4096 + 16, size);
  EXPECT_GE(size, 4096u + 16);
  vrkCharPool pool;
  char* p = pool.Alloc(size);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0, 4096 + 16);
  pool.Free(size, p);
}

TEST(CharPool, ThreadsShareClassesWithoutLosingBuffers) {
  vrkCharPool pool;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&pool, t] {
      const std::uint32_t size = vrkCharPool::kClassSizes[t % 4];
      for (int i = 0; i < 2000; ++i) {
        char* p = pool.Alloc(size);
        ASSERT_NE(p, nullptr);
        p[0] = static_cast<char>(t);
        p[size - 1] = static_cast<char>(t);
        EXPECT_EQ(p[0], static_cast<char>(t));
        pool.Free(size, p);
      }
    });
  }
  for (auto& th : threads) th.join();
}

}  // namespace
