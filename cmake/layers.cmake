# The folder libraries and the direction between them: one row per folder, naming the folders it
# may use directly (what those use comes along). Read by the build (CMakeLists.txt makes one
# library per row) and by the include check (tests/layers/layer_check.cpp), so both always agree.
# A row for a folder that has no sources yet is an empty library until files appear.
#
#   pellmora_layer(<folder> [DEPS <folders>...] [PUBLIC_LIBS <targets>...] [PRIVATE_LIBS <targets>...])

pellmora_layer(server/core
  PUBLIC_LIBS nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE_LIBS SQLite::SQLite3 OpenSSL::Crypto)
pellmora_layer(server/http DEPS server/core PUBLIC_LIBS PkgConfig::HTTPLIB)
pellmora_layer(platform DEPS server/core
  PUBLIC_LIBS nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE_LIBS PkgConfig::SDL2 box2d::box2d SQLite::SQLite3 CURL::libcurl OpenSSL::Crypto)
pellmora_layer(foundation DEPS platform)
pellmora_layer(online DEPS foundation)
pellmora_layer(economy DEPS online)
pellmora_layer(ui/art DEPS foundation)
pellmora_layer(ui/animation DEPS foundation)
pellmora_layer(ui/widgets DEPS ui/animation)
pellmora_layer(ui/screens DEPS ui/art ui/animation ui/widgets online)
pellmora_layer(ui/popups DEPS ui/screens)
pellmora_layer(economy/ui DEPS economy ui/popups)
pellmora_layer(economy/shop DEPS economy/ui)
pellmora_layer(economy/daily DEPS economy/ui)
pellmora_layer(economy/ads DEPS economy/ui)
pellmora_layer(start/account DEPS economy/ui ui/popups)
pellmora_layer(start/backend DEPS economy/ui ui/popups)
pellmora_layer(game/board DEPS economy economy/ads economy/shop ui/popups)
pellmora_layer(game/rules DEPS game/board)
pellmora_layer(game/shooting DEPS game/rules)
pellmora_layer(game/skills DEPS game/rules)
pellmora_layer(characters DEPS game/skills economy/ui economy/daily ui/popups)
pellmora_layer(game/screen DEPS game/shooting game/skills characters ui/popups)
pellmora_layer(game/popups DEPS game/screen)
pellmora_layer(progression DEPS game/screen economy online characters ui/popups)
pellmora_layer(social DEPS game/screen economy online characters ui/popups)
pellmora_layer(chess DEPS progression)
pellmora_layer(devtools DEPS game/popups progression social chess)
