# Helpers shared by every CMakeLists of the suite.

# The libraries of the suite build as unity builds: each batch of
# TAVIX_UNITY_BATCH_SIZE sources compiles as one file, so the Qt headers are
# read once per batch, and the libraries compile in about half the time. Names
# at file scope (anonymous namespaces and static functions included) must
# therefore be unique within a library, or their source named in SEPARATE.
option(TAVIX_UNITY_BUILD "Compile each library of the suite in batches of sources" ON)
set(TAVIX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

# tavix_library(<target> [FOLDERS dir...] [LINK lib...] [SEPARATE file...])
# A static library made of every .cpp/.h in the given folders (default: the
# current one). New files are picked up on the next build without touching
# this file. LINK names the libraries below it that it uses. SEPARATE names
# sources (by their name in their folder) that compile on their own, outside
# the unity batches: those whose file-scope names another source of the
# library uses as well.
function(tavix_library target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK;SEPARATE" ${ARGN})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "tavix_library(${target}): no sources in ${ARG_FOLDERS}")
  endif()
  add_library(${target} STATIC ${sources})
  # The batches are unity groups, so that a source of no group (SEPARATE)
  # compiles on its own.
  if(TAVIX_UNITY_BUILD)
    set(index 0)
    foreach(source IN LISTS sources)
      get_filename_component(name ${source} NAME)
      if(name MATCHES "\\.cpp$" AND NOT name IN_LIST ARG_SEPARATE)
        math(EXPR batch "${index} / ${TAVIX_UNITY_BATCH_SIZE}")
        set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_${batch})
        math(EXPR index "${index} + 1")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
  target_include_directories(${target} PUBLIC ${ARG_FOLDERS})
  # LINK names only libraries below this one (tools/check-layers.py checks it).
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()

# tavix_program(<target> OUTPUT_NAME <name> [LINK lib...])
# One executable made of every .cpp/.h/.qrc in the current folder.
function(tavix_program target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# tavix_sqlite_file(<target> SQL <source.sql> OUTPUT <file>)
# Builds an SQLite database file from a readable SQL source kept in the repo,
# with the sqlite3 shell, as part of the default build. The file is written
# under a temporary name and moved into place only when every statement ran.
find_program(TAVIX_SQLITE3 sqlite3 REQUIRED)
function(tavix_sqlite_file target)
  cmake_parse_arguments(ARG "" "SQL;OUTPUT" "" ${ARGN})
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ARG_OUTPUT}.new
    COMMAND ${TAVIX_SQLITE3} -bail ${ARG_OUTPUT}.new ".read '${ARG_SQL}'"
    COMMAND ${CMAKE_COMMAND} -E rename ${ARG_OUTPUT}.new ${ARG_OUTPUT}
    DEPENDS ${ARG_SQL}
    COMMENT "Building ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
