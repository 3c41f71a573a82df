# The browser build finds its fonts in a packaged table, not through fontconfig: this module answers
# a find_package(Fontconfig) of the shared build files with an empty target.
if(NOT TARGET Fontconfig::Fontconfig)
  add_library(Fontconfig::Fontconfig INTERFACE IMPORTED)
endif()
set(Fontconfig_FOUND TRUE)
