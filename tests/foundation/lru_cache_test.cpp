/*
 * Checks the cache with a short fixed sequence and then against a plain list kept in order of use.
 * Both Get and Put move a key to the front, a new key beyond the capacity pushes out the one at
 * the back, and a miss returns the value type's default.
 */
#include "foundation/lru_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <utility>

namespace {

using Orvik::LRUCache;

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsedEntry) {
  LRUCache<std::string, int> cache(2);
  cache.Put("a", 1);
  cache.Put("b", 2);
  EXPECT_EQ(cache.Get("a"), 1);  // a is now more recent than b
  cache.Put("c", 3);
  EXPECT_EQ(cache.Get("b"), 0);  // evicted: the default value
  EXPECT_EQ(cache.Size(), 2);
  EXPECT_EQ(cache.KeysByRecency(), (std::vector<std::string>{"c", "a"}));

  cache.Put("a", 10);  // a present key never evicts and moves to the front
  EXPECT_EQ(cache.Size(), 2);
  EXPECT_EQ(cache.KeysByRecency(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(cache.Get("a"), 10);

  LRUCache<std::string, std::shared_ptr<int>> shared(1);
  EXPECT_EQ(shared.Get("missing"), nullptr);  // a miss tells the caller to fetch
  LRUCache<int, int> tiny(0);                  // taken as 1
  tiny.Put(1, 1);
  tiny.Put(2, 2);
  EXPECT_EQ(tiny.KeysByRecency(), (std::vector<int>{2}));
}

TEST(LRUCacheTest, MatchesARecencyListModel) {
  // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  for (int capacity : {1, 3, 50}) {
    SCOPED_TRACE(capacity);
    LRUCache<int, int> cache(capacity);
    std::list<std::pair<int, int>> model;  // most recent first
    for (int step = 0; step < 4000; ++step) {
      // Draws from a little over twice the capacity, for example keys 0 to 7 for capacity 3, so
      // hits, misses and evictions all have room to occur.
      const int key = static_cast<int>(random() % (capacity * 2 + 2));
      auto it = std::find_if(model.begin(), model.end(), [key](auto& p) { return p.first == key; });
      if (random() % 2) {
        // Values start at 1, which leaves 0 to mean a miss.
        const int value = static_cast<int>(random() % 1000) + 1;
        cache.Put(key, value);
        if (it != model.end()) model.erase(it);
        model.emplace_front(key, value);
        if (static_cast<int>(model.size()) > capacity) model.pop_back();
      } else {
        int expected = 0;
        if (it != model.end()) {
          expected = it->second;
          // Splice moves the node to the front without copying it, as a successful Get should do
          // to the cached entry.
          model.splice(model.begin(), model, it);
        }
        ASSERT_EQ(cache.Get(key), expected);
      }
      ASSERT_EQ(cache.Size(), static_cast<int>(model.size()));
      std::vector<int> keys;
      for (auto& p : model) keys.push_back(p.first);
      ASSERT_EQ(cache.KeysByRecency(), keys);
    }
  }
}

}  // namespace
