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

# A start runs a few hundred functions spread over the whole of the executable's code, and
# the kernel maps 64 kB around every page fault, so nearly all of the code became resident.
# With a section for every function, the executable's link puts those a start runs side
# by side, in the order scripts/startup-order recorded; a function missing from the list
# (renamed since) keeps its usual place. The sanitizers' builds keep the usual layout.
set(WHARFLINE_STARTUP_LAYOUT OFF)
if(NOT (WHARFLINE_SANITIZE OR WHARFLINE_FUZZ))
  find_program(WHARFLINE_LLD ld.lld REQUIRED)
  set(WHARFLINE_STARTUP_LAYOUT ON)
endif()

function(wharfline_function_sections target)
  if(WHARFLINE_STARTUP_LAYOUT)
    target_compile_options(${target} PRIVATE -ffunction-sections)
  endif()
endfunction()

function(wharfline_startup_order target order_file)
  if(WHARFLINE_STARTUP_LAYOUT)
    target_link_options(${target} PRIVATE -fuse-ld=lld
      "LINKER:--symbol-ordering-file=${order_file}" LINKER:--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order_file})
  endif()
endfunction()
