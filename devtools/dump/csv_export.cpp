/*
 * Builds comma-separated text in memory, one row at a time, and writes it to a file below the data
 * folder. The two exporters only work out a path and pass their rows to WriteCsvFile, which joins
 * the cells exactly as it gets them.
 */
#include "devtools/dump/csv_export.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace PellmoraKit {

std::string GetCSVWord(const std::string& key, const std::optional<std::string>& word) {
  if (!word) {
    pf::Log::Info("key : " + key + " has null string");
    return {};
  }
  // Plain words go out unquoted; otherwise the whole word is wrapped and inner quotes doubled, so
  // a"b becomes "a""b".
  if (word->find_first_of(",\"\r\n") == std::string::npos) return *word;
  std::string quoted = "\"";
  for (char c : *word) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool WriteCsvFile(const std::string& path, const CsvRows& rows) {
  pf::Log::Info("try to export file " + path);
  std::error_code error;
  // The error code is not looked at here: if the folder could not be made, the fopen below fails
  // and reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // Binary mode keeps the line ends as a bare line feed on every platform.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    pf::Log::Error("cannot create " + path);
    return false;
  }
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + row[i];
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) {
      pf::Log::Error("cannot write " + path);
      return false;
    }
  }
  // fwrite may only have filled the buffer, so a full disk can first show here; the closer in the
  // unique_ptr drops its own result.
  if (std::fflush(file.get()) != 0) {
    pf::Log::Error("cannot write " + path);
    return false;
  }
  return true;
}

std::string PellmoraDataAnalyzer::ExportPath() const {
  return pf::PlayerPrefs::DataFolder() + analyzedResultDirectory + "/analyzedResult.csv";
}

bool PellmoraDataAnalyzer::ExportCSV(const CsvRows& analyzedData) const { return WriteCsvFile(ExportPath(), analyzedData); }

std::string ChatRoomRecordAnalyzer::ExportPath(const std::string& filename) const {
  return pf::PlayerPrefs::DataFolder() + analyzedResultDirectory + "/" + filename + ".csv";
}

bool ChatRoomRecordAnalyzer::ExportCSV(const CsvRows& analyzedData, const std::string& filename) const {
  return WriteCsvFile(ExportPath(filename), analyzedData);
}

}  // namespace PellmoraKit
