#pragma once
// Texts shown to the player: tokens looked up in the current language ("Japanese", "English",
// "Chinese"), and the game's own small country-keyed table with the labels that follow it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/game_context.h"
#include "platform/core/event.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

// The translation tables: one JSON object of token -> text per language, under
// assets/Localization/<language>.json.
class Translations {
 public:
  // The current language is saved as LanguageSaves::CurrentLanguage.
  static inline const std::string DEFAULT_LANGUAGE = "English";

  static const std::vector<std::string>& Languages();
  // The saved language; on the first start the system's language, which is then saved.
  static std::string CurrentLanguage();
  // Switches and saves the language and tells the labels; an unknown name changes nothing.
  static bool SetCurrentLanguage(const std::string& language);
  // "Japanese", "Chinese" or "English", from the process's locale settings.
  static std::string SystemLanguage();

  // The token's text in the current language, else in the default language.
  static std::optional<std::string> Find(const std::string& token);
  // The text, or an empty text when the token has none.
  static std::string Translate(const std::string& token);
  // The text, or the fallback itself when the token has none.
  static std::string Translate(const std::string& token, const std::string& fallback);
  // Replaces placeholders "$word" by whole word: "$character" never touches "$characterName".
  static std::string Replace(const std::string& text,
                             const std::vector<std::pair<std::string, std::string>>& values);

  // Fired after the current language changes.
  static pf::Event<>& LanguageChanged();
  // Forgets the loaded tables (a new asset folder) and the tokens reported missing.
  static void Reload();
};

// A component told when the country table switches.
class ILocalizationObserver {
 public:
  virtual ~ILocalizationObserver() = default;
  virtual void ChangeLanguage() = 0;
};

// The game's own table of texts by country id ("JP", "US"), switched by the host app.
class Localization : public pf::Component {
 public:
  struct LocalizationData {
    std::string countryId;
    std::string value;
  };
  struct LocalizationDatas {
    std::string id;
    std::vector<LocalizationData> data;
  };

  // The first table of the game; a later one destroys its own object.
  static Localization* Instance() { return GameContext::Current().Own<First>().table.Get(); }

  std::string language;
  std::vector<LocalizationDatas> datas;

  void setLanguage(const std::string& s);
  std::string getLanguage() const { return language; }
  // Schedules ChangeLanguage on every registered observer, each on its own zero-delay call.
  void localizationSetup();
  // Observers are components that implement ILocalizationObserver.
  void Register(pf::Component* observor);
  void Unregister(pf::Component* observor);
  // The text of id for the current country; entries without it do not end the search.
  std::string GetString(const std::string& id) const;

  // Table data as [{"id": ..., "data": [{"countryId": ..., "value": ...}]}].
  static std::vector<LocalizationDatas> ParseDatas(const pf::Json& json);

  void Awake() override;
  void OnDestroy() override;

 private:
  struct First {
    pf::Ref<Localization> table;
  };
  std::vector<pf::Ref<pf::Component>> observors;
};
