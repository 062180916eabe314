/*
 * Finds translated texts in per-language JSON tables and keeps track of the language in use. A
 * lookup first settles the language, from the cached state, the saved value or the system's
 * environment, then searches that language's table and after it the default one. Parsed tables are
 * shared by the whole process, while the language, the reported misses and the change event belong
 * to the current game context. The Localization component works apart from this: it searches its
 * own entries by id and country and notifies its registered observers when its language is set.
 */
#include "foundation/localization.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "foundation/foundation_saves.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"

namespace {

using Table = std::map<std::string, std::string>;

// The parsed tables by language: asset data, the same for every game of the process (Reload
// forgets them for a new asset folder).
std::map<std::string, Table>& LoadedTables() {
  static std::map<std::string, Table> byLanguage;
  return byLanguage;
}

// The running game's language and what it has told about it.
struct LanguageState {
  std::string language;
  const pf::PrefStore* languageStore = nullptr;  // the store the language was read from
  // Tokens already warned about, so a text looked up repeatedly logs its miss once.
  std::set<std::string> missingReported;
  pf::Event<> changed;
};

LanguageState& State() { return GameContext::Current().Own<LanguageState>(); }

// A table that fails to load is cached as empty, so the file is not tried again until Reload. The
// reference stays valid while other languages load, since map nodes do not move, but Reload
// invalidates it.
const Table& TableOf(const std::string& language) {
  auto& loaded = LoadedTables();
  auto it = loaded.find(language);
  if (it != loaded.end()) return it->second;
  std::map<std::string, std::string> table;
  if (auto json = pf::Resources::LoadJson("Localization/" + language)) {
    if (json->is_object()) {
      for (auto& [token, text] : json->items()) {
        if (text.is_string())
          table[token] = text.get<std::string>();
        else
          pf::Log::Warning("translation of " + token + " in " + language + " is not a text");
      }
    } else {
      pf::Log::Error("translation table " + language + " is not an object");
    }
  }
  return loaded.emplace(language, std::move(table)).first->second;
}

bool IsKnown(const std::string& language) {
  const auto& all = Translations::Languages();
  return std::find(all.begin(), all.end(), language) != all.end();
}

// Only ASCII counts, so the bytes of a Japanese or Chinese character in UTF-8 end a placeholder
// without a space between them.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

const std::vector<std::string>& Translations::Languages() {
  static const std::vector<std::string> languages = {"Japanese", "English", "Chinese"};
  return languages;
}

// The first variable that is set and not empty decides alone: with LANGUAGE=fr and LANG=ja_JP the
// result is English.
std::string Translations::SystemLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string v = value;
    if (v.rfind("ja", 0) == 0) return "Japanese";
    if (v.rfind("zh", 0) == 0) return "Chinese";
    return "English";
  }
  return DEFAULT_LANGUAGE;
}

std::string Translations::CurrentLanguage() {
  LanguageState& state = State();
  const pf::PrefStore* store = &pf::PlayerPrefs::Store();
  // The cache holds only for the store it was read from; after a switch of stores the saved value
  // is read again.
  if (state.languageStore == store && !state.language.empty()) return state.language;
  const auto& current = LanguageSaves::CurrentLanguage();
  std::string saved = current.Get();
  if (!IsKnown(saved)) {
    if (!saved.empty()) pf::Log::Warning("saved language " + saved + " is unknown; using the system's");
    saved = SystemLanguage();
    // Storing the choice makes it stick: later changes of the system's language no longer affect
    // this store.
    current.Set(saved);
  }
  state.language = saved;
  state.languageStore = store;
  return saved;
}

bool Translations::SetCurrentLanguage(const std::string& language) {
  if (!IsKnown(language)) {
    pf::Log::Warning("unknown language " + language);
    return false;
  }
  LanguageSaves::CurrentLanguage().Set(language);
  State().language = language;
  State().languageStore = &pf::PlayerPrefs::Store();
  // Raised after the state is updated, so a listener that translates at once gets the new
  // language. Setting the same language again raises it too.
  LanguageChanged().Invoke();
  return true;
}

std::optional<std::string> Translations::Find(const std::string& token) {
  std::string language = CurrentLanguage();
  for (const std::string& lang : {language, DEFAULT_LANGUAGE}) {
    const auto& table = TableOf(lang);
    // An empty translation counts as found, so neither the default language nor the caller's
    // fallback replaces it.
    if (auto it = table.find(token); it != table.end()) return it->second;
  }
  if (State().missingReported.insert(token).second) pf::Log::Warning("no translation for the token " + token);
  return std::nullopt;
}

std::string Translations::Translate(const std::string& token) { return Find(token).value_or(""); }

std::string Translations::Translate(const std::string& token, const std::string& fallback) {
  return Find(token).value_or(fallback);
}

// Keys in values include the dollar sign and must match the whole word: with "$n" mapped to "5",
// "$n/$nx" becomes "5/$nx". Unknown words stay as written, and inserted text is not scanned again.
std::string Translations::Replace(const std::string& text,
                                  const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    std::string word = text.substr(i, end - i);
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& kv) { return kv.first == word; });
    out += it != values.end() ? it->second : word;
    i = end;
  }
  return out;
}

pf::Event<>& Translations::LanguageChanged() { return State().changed; }

void Translations::Reload() {
  LoadedTables().clear();
  State().missingReported.clear();
}

// ---- Localization ----

void Localization::Awake() {
  First& first = GameContext::Current().Own<First>();
  if (first.table && first.table.Get() != this) {
    pf::Destroy(gameObject());
    return;
  }
  first.table = pf::Ref<Localization>(this);
}

void Localization::OnDestroy() {
  First& first = GameContext::Current().Own<First>();
  // A rejected duplicate is destroyed too, and must not clear the first one's claim.
  if (first.table.Get() == this) first.table.Reset();
}

void Localization::setLanguage(const std::string& s) {
  language = s;
  localizationSetup();
}

void Localization::localizationSetup() {
  for (auto& ref : observors) {
    pf::Component* observer = ref.Get();
    if (!observer) continue;
    // The callback holds a Ref, so an observer destroyed before it runs is skipped.
    pf::Ref<pf::Component> target(observer);
    observer->Invoke(
        [target] {
          if (auto* o = dynamic_cast<ILocalizationObserver*>(target.Get())) o->ChangeLanguage();
        },
        0);
  }
}

void Localization::Register(pf::Component* observor) {
  if (!observor) return;
  // Dead references are dropped here, and a repeated registration is ignored, so each observer is
  // notified once per change.
  std::erase_if(observors, [](const pf::Ref<pf::Component>& r) { return !r; });
  for (auto& r : observors)
    if (r == observor) return;
  observors.emplace_back(observor);
}

void Localization::Unregister(pf::Component* observor) {
  std::erase_if(observors, [&](const pf::Ref<pf::Component>& r) { return !r || r == observor; });
}

// The search goes on past an entry that lacks the current language, so a later entry with the same
// id can still supply the text.
std::string Localization::GetString(const std::string& id) const {
  for (const auto& entry : datas) {
    if (entry.id != id) continue;
    for (const auto& d : entry.data)
      if (d.countryId == language) return d.value;
  }
  return "";
}

std::vector<Localization::LocalizationDatas> Localization::ParseDatas(const pf::Json& json) {
  std::vector<LocalizationDatas> out;
  if (!json.is_array()) {
    pf::Log::Error("country text table is not a list");
    return out;
  }
  for (const auto& entry : json) {
    if (!entry.is_object()) continue;
    try {
      LocalizationDatas datas;
      datas.id = entry.value("id", "");
      if (auto it = entry.find("data"); it != entry.end() && it->is_array())
        for (const auto& d : *it)
          if (d.is_object()) datas.data.push_back({d.value("countryId", ""), d.value("value", "")});
      // Reached only when the whole entry was read: a field of the wrong type, such as a numeric
      // id, throws and drops that entry while the others are kept.
      out.push_back(std::move(datas));
    } catch (const pf::Json::exception& e) {
      pf::Log::Error(std::string("country text entry skipped: ") + e.what());
    }
  }
  return out;
}
