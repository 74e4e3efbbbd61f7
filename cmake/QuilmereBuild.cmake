# Compiler settings shared by every target, and the helpers that declare
# the subsystem libraries and their test executables.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_library(quilmere_warnings INTERFACE)
target_compile_options(quilmere_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(QUILMERE_WERROR)
  target_compile_options(quilmere_warnings INTERFACE -Werror)
endif()

if(QUILMERE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# quilmere_library(<name> SOURCES ... DEPENDS ...)
# One static library per subsystem folder; DEPENDS lists everything it may
# use, so the layering between subsystems is written down in one place.
function(quilmere_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE quilmere_warnings)
endfunction()

# The shared folder of real inputs (corpus/, bench-docs/) that tests read at
# run time. It lies beside the repository, or beside the folder that holds a
# worktree of it; a path in the environment or on the command line wins.
if(NOT QUILMERE_SHARED_DIR)
  if(DEFINED ENV{QUILMERE_SHARED_DIR})
    set(shared_default "$ENV{QUILMERE_SHARED_DIR}")
  elseif(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/../shared" OR NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/../../shared")
    set(shared_default "${PROJECT_SOURCE_DIR}/../shared")
  else()
    set(shared_default "${PROJECT_SOURCE_DIR}/../../shared")
  endif()
  cmake_path(NORMAL_PATH shared_default)
  set(QUILMERE_SHARED_DIR "${shared_default}" CACHE PATH "Folder of the shared corpus and benchmark documents")
endif()

# quilmere_test_suite(<name> SOURCES ... DEPENDS ...)
# One GoogleTest executable per subsystem, its cases registered with CTest.
function(quilmere_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main quilmere_warnings)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QUILMERE_SHARED_DIR=${QUILMERE_SHARED_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()

# The sources of a folder: every .cpp in it. New files need no CMake edit;
# CONFIGURE_DEPENDS makes the build notice them.
function(quilmere_folder_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
