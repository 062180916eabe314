#pragma once
// A least-recently-used cache: a map to the nodes of a doubly linked recency list between two
// sentinels, so Get and Put take constant time. Entries leave only by eviction.
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvik {

template <class TKey, class TValue>
class LRUCache {
 public:
  struct ListNode {
    TKey key{};
    TValue val{};
    ListNode* prev = nullptr;
    ListNode* next = nullptr;
  };

  // A capacity below 1 is taken as 1.
  explicit LRUCache(int capacity) : capacity(capacity < 1 ? 1 : capacity) {
    dummyHead.next = &dummyTail;
    dummyTail.prev = &dummyHead;
  }
  LRUCache(const LRUCache&) = delete;
  LRUCache& operator=(const LRUCache&) = delete;

  // The value, now the most recently used; the default value when absent.
  TValue Get(const TKey& key) {
    auto it = nodeDict.find(key);
    if (it == nodeDict.end()) return TValue{};
    ListNode* node = it->second.get();
    MoveToFront(node);
    return node->val;
  }

  // Stores the value as the most recently used entry; a new key beyond the capacity evicts the
  // least recently used one.
  void Put(const TKey& key, TValue value) {
    if (auto it = nodeDict.find(key); it != nodeDict.end()) {
      ListNode* node = it->second.get();
      node->val = std::move(value);
      MoveToFront(node);
      return;
    }
    ++size;
    if (size > capacity) {
      RemoveNode(dummyTail.prev);
      --size;
    }
    auto node = std::make_unique<ListNode>();
    node->key = key;
    node->val = std::move(value);
    AddNode(std::move(node));
  }

  bool ContainsKey(const TKey& key) const { return nodeDict.count(key) > 0; }
  int Size() const { return size; }
  int Capacity() const { return capacity; }
  // Keys from the most to the least recently used.
  std::vector<TKey> KeysByRecency() const {
    std::vector<TKey> keys;
    for (const ListNode* n = dummyHead.next; n != &dummyTail; n = n->next) keys.push_back(n->key);
    return keys;
  }

 private:
  // Links the node right after the head and keeps it under its key.
  void AddNode(std::unique_ptr<ListNode> node) {
    ListNode* raw = node.get();
    raw->prev = &dummyHead;
    raw->next = dummyHead.next;
    dummyHead.next->prev = raw;
    dummyHead.next = raw;
    nodeDict[raw->key] = std::move(node);
  }
  // Unlinks the node and forgets it (the node is freed).
  void RemoveNode(ListNode* node) {
    Unlink(node);
    TKey key = node->key;  // the node goes with its map entry
    nodeDict.erase(key);
  }
  static void Unlink(ListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
  }
  void MoveToFront(ListNode* node) {
    Unlink(node);
    node->prev = &dummyHead;
    node->next = dummyHead.next;
    dummyHead.next->prev = node;
    dummyHead.next = node;
  }

  ListNode dummyHead;
  ListNode dummyTail;
  std::unordered_map<TKey, std::unique_ptr<ListNode>> nodeDict;
  int capacity;
  int size = 0;
};

}  // namespace Orvik
