# Compiler settings shared by every target, and the helpers that declare
# the libraries of src/ and their test executables.

# ccache takes paths relative to the repository and leaves the working
# folder out of its keys, so a second clone in another folder (CI's) finds
# what the first compiled. The sloppiness lets it cache compiles that use a
# precompiled header. The settings travel with the build, not a user's file.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_MAXSIZE=20G "${CCACHE_PROGRAM}")
endif()

# Unity builds: each target compiles its sources in batches of 16 files, so
# the headers they share are read and their templates instantiated once a
# batch. A file's helpers in an anonymous namespace share the batch with its
# neighbours' and need names of their own. quilmere_unity_batches, at the
# end of the top folder's CMakeLists.txt, writes the batches. Unity builds
# are on by default; -DQUILMERE_UNITY=OFF builds each file alone (quicker
# rebuilds while working on one file).
option(QUILMERE_UNITY "Compile each target's sources in batches (unity build)" ON)
set(QUILMERE_UNITY_BATCH_SIZE 16)

# The test programs precompile GoogleTest's headers, which every test file
# includes.
option(QUILMERE_PCH "Precompile the headers every test file includes" ON)
if(QUILMERE_PCH AND CCACHE_PROGRAM)
  # ccache caches a compile that uses a precompiled header only when it
  # sees the header's preprocessed text.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

# lld links the large test executables (above all the sanitizer builds')
# several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" QUILMERE_HAVE_LLD)
if(QUILMERE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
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
# One static library per folder of src/; DEPENDS lists everything it may
# use, so the layering between the libraries is written down in one place.
# Headers are included as "<folder>/<File>.h" through an include root of the
# library's own that holds only a link to its folder: whoever links the
# library sees its folder, and a header of a library not declared is not
# found, so the build refuses a dependency nobody declared.
function(quilmere_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include-roots/${name}")
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY "${root}/${parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE quilmere_warnings)
endfunction()

# quilmere_write_layers(<file>)
# Writes, for every folder of src/ that builds a target, the folders of the
# project libraries that target links directly: "folder: used used ...". The
# include check (scripts/check-include-layers) holds the sources to it.
function(quilmere_write_layers file)
  set(lines "")
  get_property(folders DIRECTORY "${PROJECT_SOURCE_DIR}/src" PROPERTY SUBDIRECTORIES)
  foreach(dir IN LISTS folders)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${dir}")
    set(used "")
    foreach(target IN LISTS targets)
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(TARGET "${link}" AND link MATCHES "^quilmere_" AND NOT link STREQUAL "quilmere_warnings")
          get_target_property(link_dir ${link} SOURCE_DIR)
          file(RELATIVE_PATH link_folder "${PROJECT_SOURCE_DIR}/src" "${link_dir}")
          # A folder of two libraries (one linking the other) uses itself.
          if(NOT link_folder STREQUAL folder)
            list(APPEND used "${link_folder}")
          endif()
        endif()
      endforeach()
    endforeach()
    if(targets)
      list(REMOVE_DUPLICATES used)
      list(JOIN used " " used)
      string(APPEND lines "${folder}: ${used}\n")
    endif()
  endforeach()
  file(WRITE "${file}" "${lines}")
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

# quilmere_test_suite(<name> [READERS] SOURCES ... DEPENDS ...)
# One GoogleTest executable per library, its cases registered with CTest.
# Cases that run other programs (LibreOffice, pandoc) belong to a test suite
# whose name holds "Peers" (RtfPeersTest): they carry the label "peers", so
# `ctest -L peers` runs them alone and `ctest -LE peers` everything else.
# READERS marks the tests of a library that reads outside input (files,
# settings, pictures, dictionaries): they carry the label "readers" and build
# with the target reader_tests, which a short sanitizer run builds and runs
# alone.
function(quilmere_test_suite name)
  cmake_parse_arguments(ARG "READERS" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Test code is built for build speed: the libraries it drives keep the
  # build's optimisation, and -O1 halves the compile time of test sources.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  # Under the sanitizers the product code carries both; test code keeps the
  # address checks but not the undefined-behaviour checks, which double its
  # compile time while looking for faults that matter in the product, not in
  # the tests. (Unoptimised test code would build faster still, but its
  # copies of inline library templates can replace the optimised ones.)
  if(QUILMERE_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  if(QUILMERE_PCH)
    target_precompile_headers(${name} PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main quilmere_warnings)
  set(environment "QUILMERE_SHARED_DIR=${QUILMERE_SHARED_DIR};QT_QPA_PLATFORM=offscreen")
  # The peer comparisons never run under the sanitizers: "peers" alone.
  set(labels "")
  if(ARG_READERS)
    set(labels LABELS readers)
    quilmere_reader_test(${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-*Peers*.*"
    PROPERTIES ${labels} ENVIRONMENT "${environment}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "*Peers*.*"
    PROPERTIES LABELS peers ENVIRONMENT "${environment}")
endfunction()

# quilmere_reader_test(<target>)
# Adds a test program of the libraries that read outside input to the
# target reader_tests.
function(quilmere_reader_test target)
  if(NOT TARGET reader_tests)
    add_custom_target(reader_tests)
  endif()
  add_dependencies(reader_tests ${target})
endfunction()

# The sources of a folder: every .cpp in it and in its subfolders, except
# the subfolders that build a library of their own (a CMakeLists.txt of
# their own). New files need no CMake edit; CONFIGURE_DEPENDS makes the
# build notice them.
function(quilmere_folder_sources out folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS "${folder}/*/CMakeLists.txt")
  foreach(own_list IN LISTS own_lists)
    cmake_path(GET own_list PARENT_PATH subfolder)
    set(kept "")
    foreach(source IN LISTS sources)
      cmake_path(IS_PREFIX subfolder "${source}" NORMALIZE inside)
      if(NOT inside)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# quilmere_unity_batches()
# Called once every target exists: gives each target batches of its C++
# sources, each a file that includes them. The batches include a source by
# its path relative to the batch, where CMake's own unity files name it by
# its absolute path: a clone in another folder then compiles the same text,
# and ccache finds what the first clone compiled. Generated sources are
# compiled alone: they do not exist yet when the batches are written.
function(quilmere_unity_batches)
  if(NOT QUILMERE_UNITY)
    return()
  endif()
  quilmere_targets_below(targets "${PROJECT_SOURCE_DIR}")
  set(folder "${PROJECT_BINARY_DIR}/unity")
  file(MAKE_DIRECTORY "${folder}")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(kept "")
    set(batched "")
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      get_source_file_property(generated "${path}" DIRECTORY "${dir}" GENERATED)
      if(source MATCHES "\\.cpp$" AND NOT generated)
        list(APPEND batched "${path}")
      else()
        list(APPEND kept "${source}")
      endif()
    endforeach()
    list(LENGTH batched count)
    if(count LESS 2)
      continue()
    endif()
    set(batches "")
    set(content "")
    set(in_batch 0)
    foreach(path IN LISTS batched)
      file(RELATIVE_PATH relative "${folder}" "${path}")
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR in_batch "${in_batch} + 1")
      if(in_batch EQUAL QUILMERE_UNITY_BATCH_SIZE)
        quilmere_write_batch(batches "${folder}/${target}_" "${content}")
        set(content "")
        set(in_batch 0)
      endif()
    endforeach()
    if(in_batch GREATER 0)
      quilmere_write_batch(batches "${folder}/${target}_" "${content}")
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  endforeach()
endfunction()

# Writes the next batch of <prefix> (untouched when its text is the same, so
# that configuring again rebuilds nothing) and appends it to <list>.
function(quilmere_write_batch list prefix content)
  list(LENGTH ${list} index)
  set(file "${prefix}${index}.cpp")
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
  list(APPEND ${list} "${file}")
  set(${list} "${${list}}" PARENT_SCOPE)
endfunction()

# The targets of <dir> and of every folder below it.
function(quilmere_targets_below out dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    quilmere_targets_below(below "${folder}")
    list(APPEND targets ${below})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()
