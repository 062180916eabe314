#pragma once
// Links: what a lower folder asks of a higher one, as named calls in one table per folder. The
// table is declared in the lower folder, lives in the game context and is filled once by `app/`;
// the start-up check names every link left unfilled.
//
//   struct EconomyLinks : LinkTable {
//     EconomyLinks() : LinkTable("EconomyLinks") {}
//     Link<void(int)> jumpToItem{*this, "jumpToItem"};
//   };
//   GameContext::Current().Links<EconomyLinks>().jumpToItem(3);
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/game_context.h"

class LinkBase {
 public:
  virtual ~LinkBase() = default;
  virtual bool filled() const = 0;
};

class LinkTable {
 public:
  explicit LinkTable(std::string name) : name_(std::move(name)) {}
  LinkTable(const LinkTable&) = delete;
  LinkTable& operator=(const LinkTable&) = delete;
  virtual ~LinkTable() = default;

  const std::string& name() const { return name_; }
  // "Table::link" for each unfilled link, in declaration order.
  std::vector<std::string> Unfilled() const {
    std::vector<std::string> out;
    for (const auto& [link, field] : links_)
      if (!link->filled()) out.push_back(name_ + "::" + field);
    return out;
  }
  void Add(const LinkBase* link, const char* field) { links_.emplace_back(link, field); }

 private:
  std::string name_;
  std::vector<std::pair<const LinkBase*, const char*>> links_;
};

template <class Signature>
class Link;

template <class R, class... Args>
class Link<R(Args...)> final : public LinkBase {
 public:
  Link(LinkTable& table, const char* field) { table.Add(this, field); }
  Link(const Link&) = delete;

  Link& operator=(std::function<R(Args...)> fn) {
    fn_ = std::move(fn);
    return *this;
  }
  bool filled() const override { return static_cast<bool>(fn_); }
  explicit operator bool() const { return filled(); }
  // An unfilled link (only in tests of a folder alone) does nothing and gives R's default.
  R operator()(Args... args) const {
    if (!fn_) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    return fn_(std::forward<Args>(args)...);
  }
  const std::function<R(Args...)>& function() const { return fn_; }

 private:
  std::function<R(Args...)> fn_;
};
