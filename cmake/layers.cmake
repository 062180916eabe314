# The folder libraries and the direction between them: one row per folder, naming exactly the
# folders whose headers its files include (not its tests'), each with a row above it. A folder
# reached only through another row is not named; one included directly is, even when another row
# reaches it too. The libraries link their rows publicly, so what those use comes along at link
# time. Read by the build (CMakeLists.txt makes one library per row) and by the include check
# (tests/layers/layer_check.cpp, which names an include missing from its row and a row entry no
# file includes), so both always agree. A row for a folder that has no sources yet is an empty
# library until files appear.
#
#   pellmora_layer(<folder> [DEPS <folders>...] [PUBLIC_LIBS <targets>...] [PRIVATE_LIBS <targets>...])

pellmora_layer(server/core
  PUBLIC_LIBS nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE_LIBS SQLite::SQLite3 PkgConfig::LIBPQ OpenSSL::Crypto)
pellmora_layer(server/http DEPS server/core PRIVATE_LIBS Boost::headers PkgConfig::HTTPLIB)
pellmora_layer(platform
  PUBLIC_LIBS nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE_LIBS PkgConfig::SDL2 box2d::box2d SQLite::SQLite3 CURL::libcurl OpenSSL::Crypto PkgConfig::LIBSECRET)
pellmora_layer(foundation DEPS platform)
pellmora_layer(online DEPS platform foundation)
pellmora_layer(economy DEPS platform foundation online)
pellmora_layer(ui/art DEPS platform)
pellmora_layer(ui/animation DEPS platform)
pellmora_layer(ui/widgets DEPS platform foundation ui/animation)
pellmora_layer(ui/screens DEPS platform foundation online ui/art ui/animation ui/widgets)
pellmora_layer(ui/popups DEPS platform foundation ui/art ui/widgets ui/screens)
pellmora_layer(economy/ui DEPS platform foundation online economy ui/art ui/widgets ui/screens
  ui/popups)
pellmora_layer(economy/shop DEPS platform foundation online economy ui/art ui/widgets ui/screens
  ui/popups economy/ui)
pellmora_layer(economy/daily DEPS platform foundation online economy ui/art ui/widgets ui/screens
  ui/popups economy/ui)
pellmora_layer(economy/ads DEPS platform foundation online economy ui/screens)
pellmora_layer(start/account DEPS platform foundation online economy ui/animation ui/widgets
  ui/screens ui/popups)
pellmora_layer(start/backend DEPS platform foundation online economy ui/screens economy/ui)
pellmora_layer(game/board DEPS platform foundation economy)
pellmora_layer(game/rules DEPS platform foundation online game/board)
pellmora_layer(game/shooting DEPS platform foundation game/board game/rules)
pellmora_layer(game/skills DEPS platform foundation game/board game/rules)
pellmora_layer(characters DEPS platform foundation online economy ui/art ui/animation ui/widgets
  ui/screens ui/popups economy/ui economy/daily game/board game/skills)
pellmora_layer(game/screen DEPS platform foundation online economy ui/art ui/animation ui/screens
  ui/popups economy/ads game/board game/rules game/shooting game/skills characters)
pellmora_layer(game/popups DEPS platform foundation online economy economy/ui ui/art ui/screens ui/popups
  game/board game/rules game/skills characters game/screen)
pellmora_layer(progression DEPS platform foundation online economy ui/art ui/animation ui/widgets ui/screens
  ui/popups economy/ui economy/ads economy/shop economy/daily game/board game/rules game/shooting characters
  game/screen game/popups)
pellmora_layer(social DEPS platform foundation online economy ui/art ui/screens ui/popups economy/ui
  characters ui/widgets start/account progression economy/daily)
pellmora_layer(devtools DEPS platform foundation online economy economy/ads ui/screens ui/popups progression
  social)
pellmora_layer(chess DEPS platform foundation ui/art ui/screens ui/popups ui/animation game/board game/rules
  progression)
