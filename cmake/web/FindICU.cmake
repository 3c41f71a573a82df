# The browser build formats numbers with the browser's Intl, not ICU: this module answers a
# find_package(ICU) of the shared build files with empty targets, so nothing of ICU is linked.
foreach(c IN ITEMS uc i18n data)
  if(NOT TARGET ICU::${c})
    add_library(ICU::${c} INTERFACE IMPORTED)
  endif()
endforeach()
set(ICU_FOUND TRUE)
