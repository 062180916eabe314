#pragma once
// The accounts a developer build registered for testing, with the name and password the service
// gave each. The identity switch signs in with these; an id without them cannot be switched to,
// since the back-end acts only for the account a request's cookie signs in.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/saved_value.h"

class OrvikStat;

struct TestAccount {
  std::string id, username, password;
};

struct DevSaves {
  // The kept test accounts, a JSON array of {"id", "username", "password"}; "" while none is kept.
  static const SavedValue<std::string>& TestAccounts() {
    static const SavedValue<std::string> v{"dev_test_accounts", ""};
    return v;
  }
};

class TestAccounts {
 public:
  // In the order they were kept; a corrupt list reads as none (with a log line).
  static std::vector<TestAccount> All();
  static std::vector<std::string> Ids();
  static std::optional<TestAccount> Find(const std::string& id);
  // Keeps the account, replacing one of the same id.
  static void Keep(const TestAccount& account);
  // Registers a new account on the statistics service and keeps it; the game stays signed in as
  // it was. done gets the account, or none when the service did not register one.
  static void Register(OrvikStat& stat, std::function<void(const std::optional<TestAccount>&)> done);
};
