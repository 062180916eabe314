#pragma once
// The base of the content tests: any error line a loader writes fails the test, and the language
// is put back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/localization.h"
#include "platform/core/log.h"

class ShippedContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    language = Translations::CurrentLanguage();
  }
  void TearDown() override {
    Translations::SetCurrentLanguage(language);
    for (const auto& line : pf::Log::Captured())
      if (line.level >= pf::LogLevel::Error) ADD_FAILURE() << "logged: " << line.text;
  }
  // Every token has a text in every language.
  static void ExpectTranslated(const std::vector<std::string>& tokens) {
    for (const auto& lang : Translations::Languages()) {
      ASSERT_TRUE(Translations::SetCurrentLanguage(lang));
      for (const auto& token : tokens) EXPECT_TRUE(Translations::Find(token)) << lang << ": " << token;
    }
  }

  std::string language;
};
