# GoogleTest of the web build's unit tests: built in the tree with the game's own flags
# (cmake/Web.cmake), so its targets are there already. A copy built by itself would carry another
# form of exceptions than the game's, and the two do not link together.
if(TARGET GTest::gtest AND TARGET GTest::gtest_main AND TARGET GTest::gmock AND TARGET GTest::gmock_main)
  set(GTest_FOUND TRUE)
  set(GTEST_FOUND TRUE)
else()
  set(GTest_FOUND FALSE)
  set(GTEST_FOUND FALSE)
  if(GTest_FIND_REQUIRED)
    message(FATAL_ERROR "the web build's GoogleTest targets are missing (cmake/Web.cmake makes them)")
  endif()
endif()
