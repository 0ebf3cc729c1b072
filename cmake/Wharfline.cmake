# Warnings are errors on our own code only; third-party headers come in as system includes.
function(wharfline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    "$<$<AND:$<CXX_COMPILER_ID:Clang>,$<COMPILE_LANGUAGE:CXX>>:SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/ClangWithLibstdcxx12.h>")
endfunction()

# Sources are collected per folder so that a new file needs no edit here.
function(wharfline_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# With Ninja, AUTOMOC reruns only when a header it already knows changes (the file list
# reaches its step as an order-only dependency), so a header added by a new glob match
# would never be moc'ed in an existing build tree. When the list of sources changes, the
# step's output stamp is removed, which makes Ninja run it again.
function(wharfline_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  get_target_property(sources ${target} SOURCES)
  list(JOIN sources "\n" listing)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${stamp})
    file(READ ${stamp} previous)
  endif()
  if(NOT previous STREQUAL "${listing}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  file(CONFIGURE OUTPUT ${stamp} CONTENT "${listing}\n")
endfunction()
