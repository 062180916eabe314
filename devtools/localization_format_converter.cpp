/*
 * Converts localized texts between language files of "key = value" lines and a single spreadsheet,
 * in both directions. The exports merge the given files into a Dictionary and write one row per
 * key; the conversions read the spreadsheet back, split its rows with GetTokens and replace the
 * output files through WriteAll. Both directions rely on the same layout: cell 0 holds the key and
 * cell i + 1 the text of language i. Output is built in memory first, so input that is refused
 * leaves the files on disk as they were.
 */
#include "devtools/localization_format_converter.h"

#include <map>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/data_files.h"

namespace {

const char* const kSpreadsheet = "localization.csv";

// Lines split at line feeds; a carriage return before the feed and the empty piece after a final
// feed are dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty piece is kept when a feed ends it, so "a\n\nb\n" gives "a", "" and "b". Plain text
    // files are matched to keys by line number, and a dropped blank line would shift the rest.
    if (end < text.size() || !line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string Trim(const std::string& s) {
  const char* space = " \t\r\n\f\v";
  size_t begin = s.find_first_not_of(space);
  // A blank string has no first character to keep, and substr would throw on npos.
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

// A value with a comma or a double quote is quoted, its quotes doubled.
std::string Cell(const std::string& value) {
  // For example, 5" tall becomes "5"" tall". Values were taken from single lines, so a line feed
  // cannot occur in them.
  if (value.find_first_of(",\"") == std::string::npos) return value;
  std::string cell = "\"";
  for (char ch : value) cell += ch == '"' ? "\"\"" : std::string(1, ch);
  return cell + "\"";
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its feed too; Lines drops the empty piece this leaves, so reading back
  // gives the same lines.
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// The keys of the language files in the order first met, with each file's value.
struct Dictionary {
  // Kept beside the map because the map sorts its keys, while the rows must follow the order of
  // the files.
  std::vector<std::string> keys;
  // One slot per file, in file order; a slot without a value means that file lacks the key, which
  // is not the same as an empty text.
  std::map<std::string, std::vector<std::optional<std::string>>> values;
};

Dictionary ReadLanguageFiles(const std::vector<LocalizationFormatConverter::TextFile>& files) {
  Dictionary dict;
  for (size_t f = 0; f < files.size(); ++f) {
    for (const std::string& line : Lines(files[f].text)) {
      if (Trim(line).empty()) continue;
      // Only the first sign splits the line: "sum = a=b" gives the key "sum" and the value "a=b".
      size_t eq = line.find('=');
      if (eq == std::string::npos) {
        pf::Log::Error("line could not be splitted by = sign : " + line);
        continue;
      }
      std::string key = Trim(line.substr(0, eq));
      // A new key gets one empty slot per file; for a known key this changes nothing, so values
      // from earlier files survive.
      auto [it, added] = dict.values.try_emplace(key, files.size());
      if (added) dict.keys.push_back(key);
      // A key repeated within one file keeps its first position but takes its last value.
      it->second[f] = Trim(line.substr(eq + 1));
    }
  }
  return dict;
}

std::vector<std::string> SpreadsheetRows(const Dictionary& dict) {
  std::vector<std::string> rows;
  for (const std::string& key : dict.keys) {
    std::vector<std::string> cells{Cell(key)};
    for (const auto& value : dict.values.at(key)) {
      // The gap is only logged. The empty cell written for it keeps the later languages in their
      // columns.
      if (!value) pf::Log::Error("key : " + key + " has null string");
      cells.push_back(Cell(value.value_or("")));
    }
    rows.push_back(Join(cells, ","));
  }
  return rows;
}

std::vector<std::string> Names(const std::vector<LocalizationFormatConverter::TextFile>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  return names;
}

// The spreadsheet's languages and its rows split into cells; false when it cannot be read.
bool ReadSpreadsheet(const pf::DataFiles& folder, std::vector<std::string>& languages,
                     std::vector<std::string>& rows) {
  auto text = folder.Read(kSpreadsheet);
  if (!text) {
    pf::Log::Error(std::string("cannot read ") + kSpreadsheet + " in " + folder.folder());
    return false;
  }
  // Lines are split before quotes are looked at, so a quoted cell cannot span two lines.
  std::vector<std::string> lines = Lines(*text);
  if (lines.empty()) {
    pf::Log::Error(std::string(kSpreadsheet) + " is empty");
    return false;
  }
  // GetTokens returns at least one cell, so skipping the key column's heading is valid even for a
  // blank header.
  auto header = LocalizationFormatConverter::GetTokens(lines[0]);
  languages.assign(header.begin() + 1, header.end());
  for (std::string& language : languages) {
    language = Trim(language);
    // Language names become file names: they must stay inside the folder.
    if (language.empty() || language.find('/') != std::string::npos ||
        !pf::DataFiles::IsValidName(language + ".txt")) {
      pf::Log::Error("language name refused: " + language);
      return false;
    }
  }
  rows.clear();
  // Starts after the header. Blank lines are dropped because they would read as a row with one
  // empty cell, which is too short for ConvertToLanguageFiles.
  for (size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) rows.push_back(lines[i]);
  return true;
}

// All files or none: each is written to a temporary first, and only once every one is written do
// they replace the files. A replacement that fails puts back the files already replaced.
bool WriteAll(const pf::DataFiles& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string kTemporary = ".converting";
  std::vector<std::string> written;
  for (const auto& [name, content] : files) {
    if (!folder.Write(name + kTemporary, content)) {
      // Nothing has been replaced yet, so removing the temporaries written so far is enough to
      // undo the work.
      for (const auto& done : written) folder.Delete(done + kTemporary);
      pf::Log::Error("no file was changed: " + name + " could not be written");
      return false;
    }
    written.push_back(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> replaced;  // with the old content
  for (const std::string& name : written) {
    // The old content must be read before the rename puts the new file in its place, or there
    // would be nothing to put back.
    std::optional<std::string> old = folder.Exists(name) ? folder.Read(name) : std::nullopt;
    if (!folder.Rename(name + kTemporary, name)) {
      // Names already renamed have no temporary left; this is for the failed one and those after
      // it.
      for (const std::string& left : written) folder.Delete(left + kTemporary);
      for (const auto& [back, content] : replaced) {
        if (content) folder.Write(back, *content);
        else folder.Delete(back);
      }
      pf::Log::Error("no file was changed: " + name + " could not be replaced");
      return false;
    }
    // Recorded only after the rename worked, so undoing touches just the files that were really
    // replaced.
    replaced.emplace_back(name, std::move(old));
  }
  return true;
}

}  // namespace

std::string LocalizationFormatConverter::Directory() const {
  return pf::Resources::AssetRoot() + localizationDirectory;
}

bool LocalizationFormatConverter::ExportCSV() {
  Dictionary dict = ReadLanguageFiles(localizationFiles);
  // The heading above the keys is a single space; two files named en and jp give " ,en,jp".
  std::vector<std::string> lines{" ," + Join(Names(localizationFiles), ",")};
  for (std::string& row : SpreadsheetRows(dict)) lines.push_back(std::move(row));
  return pf::DataFiles(Directory()).Write(kSpreadsheet, JoinLines(lines));
}

bool LocalizationFormatConverter::ExportCSVWithExtraPlainTexts() {
  Dictionary dict = ReadLanguageFiles(localizationFiles);
  std::vector<std::vector<std::string>> columns;
  // The loop goes on after a mismatch so that the log names each file that differs, not just the
  // first.
  bool complete = true;
  for (const TextFile& file : plainTextFiles) {
    columns.push_back(Lines(file.text));
    // With 10 keys, a file of 12 lines is logged but used, its last two lines ignored, while one
    // of 9 lines stops the export.
    size_t count = columns.back().size();
    if (count != dict.keys.size()) {
      pf::Log::Error("the number of entries in plain text file " + file.name +
                     " is different from dictionary, plain text len: " + std::to_string(count) +
                     ", dict : " + std::to_string(dict.keys.size()));
      if (count < dict.keys.size()) complete = false;
    }
  }
  // A column too short to fill every row would leave a spreadsheet that lost rows: keep the old one.
  if (!complete) return false;

  std::vector<std::string> rows = SpreadsheetRows(dict);
  std::string header = " ," + Join(Names(localizationFiles), ",");
  // Without this check a trailing comma would add an empty language name, which ReadSpreadsheet
  // refuses.
  if (!plainTextFiles.empty()) header += "," + Join(Names(plainTextFiles), ",");
  std::vector<std::string> lines{header};
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string row = rows[r];
    // The index is in range: there is one row per key, and columns shorter than the key count have
    // ended the export above.
    for (const auto& column : columns) row += "," + Cell(Trim(column[r]));
    lines.push_back(std::move(row));
  }
  return pf::DataFiles(Directory()).Write(kSpreadsheet, JoinLines(lines));
}

bool LocalizationFormatConverter::ConvertToPlainText() {
  pf::DataFiles folder(Directory());
  std::vector<std::string> languages, rows;
  if (!ReadSpreadsheet(folder, languages, rows)) return false;
  std::vector<std::vector<std::string>> outputs(languages.size());
  for (const std::string& row : rows) {
    // Rows whose key starts with '#' are kept here, unlike in ConvertToLanguageFiles, so output
    // line r still belongs to spreadsheet row r.
    auto tokens = GetTokens(row);
    for (size_t i = 0; i < languages.size(); ++i) {
      // One line per row keeps the lines in step with the keys, even for a short row.
      if (i + 1 >= tokens.size()) pf::Log::Warning("row has no " + languages[i] + " value: " + row);
      outputs[i].push_back(i + 1 < tokens.size() ? tokens[i + 1] : "");
    }
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t i = 0; i < languages.size(); ++i)
    files.emplace_back("TryConvert/" + languages[i] + "PlainText.txt", JoinLines(outputs[i]));
  if (!WriteAll(folder, files)) return false;
  pf::Log::Info("Convert to plain text format successfully");
  return true;
}

bool LocalizationFormatConverter::ConvertToLanguageFiles() {
  pf::DataFiles folder(Directory());
  std::vector<std::string> languages, rows;
  if (!ReadSpreadsheet(folder, languages, rows)) return false;
  std::vector<std::vector<std::string>> outputs(languages.size());
  for (const std::string& row : rows) {
    auto tokens = GetTokens(row);
    // A row whose key starts with '#' gives no line in any language file. This comes before the
    // length check, so such a row may be short.
    if (!tokens.empty() && tokens[0].rfind('#', 0) == 0) continue;
    for (size_t i = 0; i < languages.size(); ++i) {
      size_t index = i + 1;
      // A missing cell is an error here, not an empty line as in ConvertToPlainText: with two
      // languages, the row "k,a" has no cell 2 and ends the conversion.
      if (index >= tokens.size()) {
        // Stops before anything is written, so the language files stay whole.
        pf::Log::Error("languageIdx " + std::to_string(index) + " exceeds tokens length " +
                       std::to_string(tokens.size()));
        pf::Log::Error("line : " + row);
        pf::Log::Error("tokens : " + Join(tokens, "###"));
        return false;
      }
      // The cells are already unquoted, so "title" and "Hi" give the line "title = Hi", the form
      // ReadLanguageFiles splits again.
      outputs[i].push_back(tokens[0] + " = " + tokens[index]);
    }
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t i = 0; i < languages.size(); ++i) files.emplace_back(languages[i] + ".txt", JoinLines(outputs[i]));
  if (!WriteAll(folder, files)) return false;
  pf::Log::Info("Convert to language files successfully");
  return true;
}

// Reads the row once, character by character, undoing what Cell does. The row k,"a,""b""", gives
// three cells: k, then a,"b" and an empty one.
std::vector<std::string> LocalizationFormatConverter::GetTokens(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  bool at_start = true;  // nothing of the cell read yet
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted) {
      if (ch != '"') {
        cell += ch;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        // A doubled quote stands for one; the index moves past the second so that it is not taken
        // for the closing quote.
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    // A quote opens a quoted cell only as its first character; further in, it is ordinary text, so
    // 5" tall is read unchanged.
    if (ch == '"' && at_start) {
      quoted = true;
      at_start = false;
      continue;
    }
    if (ch == ',') {
      cells.push_back(std::move(cell));
      // A moved-from string has no specified content, so it is cleared before the next cell is
      // collected.
      cell.clear();
      at_start = true;
      continue;
    }
    cell += ch;
    at_start = false;
  }
  // The end of the row ends the last cell, as a comma would.
  if (quoted) pf::Log::Warning("row ends inside a quoted cell: " + line);
  // Pushed even when empty, so an empty line gives one empty cell and the result is never empty;
  // callers use the first cell without a check.
  cells.push_back(std::move(cell));
  return cells;
}
