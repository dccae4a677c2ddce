# Build settings of the shipped game: keys and identifiers of the outside services.
# They are cache variables so that a release build can set its own; the game never logs them.
# The defaults are placeholders of the right shape for desktop builds.
set(DUEL_APP_IDENTIFIER "com.duelgame.shooter" CACHE STRING "Application identifier")
set(DUEL_ATTRIBUTION_DEV_KEY "desktopAttributionKeyx" CACHE STRING "Install-attribution developer key (22 letters)")
set(DUEL_STORE_APP_ID "1000000000" CACHE STRING "Store application id (10 digits)")
set(DUEL_AD_SDK_KEY
    "desktopAdSdkKeyDesktopAdSdkKeyDesktopAdSdkKeyDesktopAdSdkKeyDesktopAdSdkKeyDesktopAdSd"
    CACHE STRING "Advertisement SDK key (86 characters)")
set(DUEL_INTERSTITIAL_AD_UNIT "desktop-interstitial" CACHE STRING "Interstitial advertisement unit id")
set(DUEL_REWARDED_AD_UNIT "desktop-rewarded" CACHE STRING "Rewarded advertisement unit id")
set(DUEL_BANNER_AD_UNIT "desktop-banner" CACHE STRING "Banner advertisement unit id")

# Shape checks. The messages name the setting, never its value.
function(duel_check_setting var regex what)
  if(NOT "${${var}}" MATCHES "${regex}")
    message(FATAL_ERROR "${var} must be ${what}")
  endif()
endfunction()
duel_check_setting(DUEL_ATTRIBUTION_DEV_KEY "^[A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z][A-Za-z]$" "22 ASCII letters")
duel_check_setting(DUEL_STORE_APP_ID "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$" "10 decimal digits")
string(LENGTH "${DUEL_AD_SDK_KEY}" _duel_sdk_key_length)
if(NOT _duel_sdk_key_length EQUAL 86)
  message(FATAL_ERROR "DUEL_AD_SDK_KEY must be 86 characters long")
endif()
foreach(var DUEL_INTERSTITIAL_AD_UNIT DUEL_REWARDED_AD_UNIT DUEL_BANNER_AD_UNIT)
  duel_check_setting(${var} "^[A-Za-z0-9_-]+$" "a non-empty id of letters, digits, '-' and '_'")
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/BuildConfig.h @ONLY)
