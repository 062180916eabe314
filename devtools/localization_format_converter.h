#pragma once
// Developer tool: converts translation files between one file per language ("key = value" lines)
// and one shared spreadsheet ("localization.csv"). Its operations are run by hand; the game never
// runs them. Files live under the asset folder + localizationDirectory.
#include <string>
#include <vector>

#include "platform/core/object.h"

class LocalizationFormatConverter : public pf::Component {
 public:
  // A text file given to the tool: its name (a language, or a plain-text column) and its text.
  struct TextFile {
    std::string name;
    std::string text;
  };

  std::string localizationDirectory = "/Main/Localization";
  std::vector<TextFile> localizationFiles;  // one per language, named by the language
  std::vector<TextFile> plainTextFiles;     // one translation per line, in key order

  // Writes the spreadsheet from the language files.
  bool ExportCSV();
  // The same with one more column per plain-text file.
  bool ExportCSVWithExtraPlainTexts();
  // Writes "TryConvert/<language>PlainText.txt" per language from the spreadsheet.
  bool ConvertToPlainText();
  // Writes "<language>.txt" per language from the spreadsheet, skipping keys that start with "#".
  bool ConvertToLanguageFiles();

  // The cells of one spreadsheet row. A cell that starts with a double quote runs to the next lone
  // double quote and may hold commas; inside it a doubled double quote is one double quote.
  static std::vector<std::string> GetTokens(const std::string& line);

  // The folder the files are read from and written to.
  std::string Directory() const;
};
