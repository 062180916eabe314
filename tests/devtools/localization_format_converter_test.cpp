/*
 * Runs the localization converter on a temporary asset folder and compares the files it writes
 * byte for byte. Data goes both ways: language texts held in memory become the rows of
 * localization.csv, and that spreadsheet is split again into one file for each language or into
 * plain text. The fixture points the static asset root at its folder before a test and clears it
 * afterwards, so paths built from it agree with what the tests read back. The failing cases also
 * check which files are left on disk and which error was logged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devtools/localization_format_converter.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ConverterTest : public ::testing::Test {
 protected:
  // The captured log is cleared first, so a later Contains check cannot match a line from an
  // earlier test.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::Resources::SetAssetRoot(root.string());
    converter = pf::GameObject::Create("tool")->AddComponent<LocalizationFormatConverter>();
  }
  void TearDown() override { pf::Resources::SetAssetRoot(""); }
  fs::path Dir() const { return root / "Main" / "Localization"; }
  std::string Read(const std::string& name) const { return ReadBytes((Dir() / name).string()); }
  // An output stream does not create folders, so they are made first. The unnamed stream closes at
  // the end of its statement, which puts the text on disk before the converter reads it.
  void WriteSpreadsheet(const std::string& text) const {
    fs::create_directories(Dir());
    std::ofstream(Dir() / "localization.csv") << text;
  }

  pf::HeadlessRunner runner;
  TempDir temp;
  // Copied from temp while the fixture is being built, so temp has to stay declared above it.
  fs::path root = temp.path;
  LocalizationFormatConverter* converter = nullptr;
};

TEST_F(ConverterTest, GetTokensSplitsAtCommasOutsideQuotes) {
  struct Case {
    const char* row;
    std::vector<std::string> cells;
  };
  // A comma always ends a cell, so "a,b," has a third, empty cell and a lone "," has two.
  const Case cases[] = {
      {R"(Greeting,"Hello, you",Hi)", {"Greeting", "Hello, you", "Hi"}},
      {"a,b,", {"a", "b", ""}},
      {",", {"", ""}},
      {R"("only")", {"only"}},
      {R"(a,"x""y")", {"a", "x\"y"}},  // a doubled quote inside quotes is one quote
      {R"("""quoted"", he said",b)", {"\"quoted\", he said", "b"}},
      {R"("",b)", {"", "b"}},
      {R"(a,"open, never closed)", {"a", "open, never closed"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalizationFormatConverter::GetTokens(c.row), c.cells) << c.row;
}

TEST_F(ConverterTest, LanguageFilesMakeTheSpreadsheetAndComeBackFromIt) {
  // The texts mix line endings, a blank line, and equal signs with and without spaces. The blank
  // line is passed over, while the line without an equal sign is logged and skipped.
  converter->localizationFiles = {
      {"English", "Play = Play\nGreeting = Hello, you\n\nbroken line\r\nOnlyEnglish = Yes\n"},
      {"Japanese", "Greeting=こんにちは\r\nPlay = プレイ\n#Note = メモ\n"},
  };
  ASSERT_TRUE(converter->ExportCSV());
  // Rows keep the order in which keys first appear: three from English, then "#Note", which only
  // Japanese has. A language lacking a key gets an empty cell.
  EXPECT_EQ(Read("localization.csv"),
            " ,English,Japanese\n"
            "Play,Play,プレイ\n"
            "Greeting,\"Hello, you\",こんにちは\n"
            "OnlyEnglish,Yes,\n"
            "#Note,,メモ\n");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "line could not be splitted by = sign : broken line"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "key : OnlyEnglish has null string"));

  ASSERT_TRUE(converter->ConvertToLanguageFiles());
  EXPECT_EQ(Read("English.txt"), "Play = Play\nGreeting = Hello, you\nOnlyEnglish = Yes\n");  // "#" rows skipped
  EXPECT_EQ(Read("Japanese.txt"), "Play = プレイ\nGreeting = こんにちは\nOnlyEnglish = \n");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Info, "Convert to language files successfully"));

  ASSERT_TRUE(converter->ConvertToPlainText());
  // Unlike the language files, plain text keeps the "#" row. English has no value for it, so its
  // fourth line is blank and the text ends with two line breaks.
  EXPECT_EQ(Read("TryConvert/EnglishPlainText.txt"), "Play\nHello, you\nYes\n\n");
  EXPECT_EQ(Read("TryConvert/JapanesePlainText.txt"), "プレイ\nこんにちは\n\nメモ\n");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Info, "Convert to plain text format successfully"));
}

TEST_F(ConverterTest, ValuesWithQuotesComeBackAsTheyWere) {
  converter->localizationFiles = {
      {"English", "Say = Say \"hi\"\nBoth = \"Yes\", she said\nEdge = \"\n"},
      {"French", "Say = Dis « salut »\nBoth = \"Oui\"\nEdge = ,\n"},
  };
  ASSERT_TRUE(converter->ExportCSV());
  // A cell holding a quote or comma is wrapped in quotes and its own quotes are doubled. The
  // single quote of Edge therefore becomes four: two that wrap it and a pair that stands for one.
  EXPECT_EQ(Read("localization.csv"),
            " ,English,French\n"
            R"(Say,"Say ""hi""",Dis « salut »)" "\n"
            R"(Both,"""Yes"", she said","""Oui""")" "\n"
            R"(Edge,"""",",")" "\n");
  ASSERT_TRUE(converter->ConvertToLanguageFiles());
  // Byte equality is possible because the input already has the form the converter writes, "key =
  // value" with a line break after each.
  EXPECT_EQ(Read("English.txt"), converter->localizationFiles[0].text);
  EXPECT_EQ(Read("French.txt"), converter->localizationFiles[1].text);
}

TEST_F(ConverterTest, LanguageFilesChangeAllTogetherOrNotAtAll) {
  WriteSpreadsheet(" ,English,Japanese\nA,new a,新しい\n");
  std::ofstream(Dir() / "English.txt") << "A = old a\n";
  // Japanese.txt cannot be replaced: a folder holds its name.
  fs::create_directories(Dir() / "Japanese.txt" / "inside");
  EXPECT_FALSE(converter->ConvertToLanguageFiles());
  // English.txt could have been replaced on its own, so the old text here shows that one blocked
  // language holds back the other.
  EXPECT_EQ(Read("English.txt"), "A = old a\n");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "no file was changed"));
  for (const auto& entry : fs::directory_iterator(Dir()))
    EXPECT_EQ(entry.path().filename().string().find(".converting"), std::string::npos) << entry.path();

  // With the folder gone, the same spreadsheet converts, which shows that the name clash alone
  // caused the refusal.
  fs::remove_all(Dir() / "Japanese.txt");
  EXPECT_TRUE(converter->ConvertToLanguageFiles());
  EXPECT_EQ(Read("English.txt"), "A = new a\n");
  EXPECT_EQ(Read("Japanese.txt"), "A = 新しい\n");
}

TEST_F(ConverterTest, PlainTextColumnsJoinTheSpreadsheetAndShortOnesStopTheExport) {
  converter->localizationFiles = {{"English", "A = a\nB = b\n"}};
  // Plain text has no keys, so its lines are matched to the rows by position: the first belongs to
  // A, the second to B. Outer spaces are trimmed.
  converter->plainTextFiles = {{"French", " le a \nle b, aussi\n"}};
  ASSERT_TRUE(converter->ExportCSVWithExtraPlainTexts());
  EXPECT_EQ(Read("localization.csv"), " ,English,French\nA,a,le a\nB,b,\"le b, aussi\"\n");

  converter->plainTextFiles = {{"German", "das a\n"}};
  EXPECT_FALSE(converter->ExportCSVWithExtraPlainTexts());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error,
                                "the number of entries in plain text file German is different from dictionary, "
                                "plain text len: 1, dict : 2"));
  EXPECT_EQ(Read("localization.csv"), " ,English,French\nA,a,le a\nB,b,\"le b, aussi\"\n");  // kept
}

TEST_F(ConverterTest, ABadSpreadsheetWritesNothing) {
  // A row short of a language stops the conversion before any file is written.
  WriteSpreadsheet(" ,English,Japanese\nA,a,あ\nB,b\n");
  EXPECT_FALSE(converter->ConvertToLanguageFiles());
  // Row B splits into two cells, with indexes 0 and 1, while Japanese is column 2.
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "languageIdx 2 exceeds tokens length 2"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "tokens : B###b"));
  EXPECT_FALSE(fs::exists(Dir() / "English.txt"));

  // Language names become file names and must stay in the folder.
  WriteSpreadsheet(" ,../../Escaped\nA,a\n");
  EXPECT_FALSE(converter->ConvertToLanguageFiles());
  EXPECT_FALSE(converter->ConvertToPlainText());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "language name refused: ../../Escaped"));
  // The spreadsheet folder lies two levels below root, so "../../Escaped" would have landed
  // exactly here.
  EXPECT_FALSE(fs::exists(root / "Escaped.txt"));

  fs::remove(Dir() / "localization.csv");
  EXPECT_FALSE(converter->ConvertToPlainText());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "cannot read localization.csv"));
}

}  // namespace
