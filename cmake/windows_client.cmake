# The Windows client's libraries from the Windows kit (scripts/windows/kit.sh): Boost.JSON
# compiled in from its header-only source (the kit's Boost folder holds headers only), and
# GoogleTest built for Windows.
set(DURNAK_BOOST_INCLUDE "$ENV{DURNAK_WINDOWS_PREFIX}/boost" CACHE PATH "Folder holding boost/json.hpp")
if(NOT EXISTS "${DURNAK_BOOST_INCLUDE}/boost/json.hpp")
  message(FATAL_ERROR "No boost/json.hpp under DURNAK_BOOST_INCLUDE (${DURNAK_BOOST_INCLUDE}): run scripts/windows/kit.sh")
endif()

add_library(durnak_boost_json STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_json.cpp)
target_include_directories(durnak_boost_json SYSTEM PUBLIC ${DURNAK_BOOST_INCLUDE})
target_compile_definitions(durnak_boost_json PUBLIC BOOST_ALL_NO_LIB)
add_library(Boost::json ALIAS durnak_boost_json)
add_library(durnak_boost_headers INTERFACE)
target_include_directories(durnak_boost_headers SYSTEM INTERFACE ${DURNAK_BOOST_INCLUDE})
add_library(Boost::headers ALIAS durnak_boost_headers)

find_package(GTest REQUIRED CONFIG)
