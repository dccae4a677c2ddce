# Build settings of the shipped game: keys and identifiers of the outside services.
# They are cache variables so that a release build can set its own; the game never logs them.
set(DUEL_APP_IDENTIFIER "com.duelgame.shooter" CACHE STRING "Application identifier")
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/BuildConfig.h @ONLY)
