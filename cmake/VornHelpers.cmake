# Small helpers shared by the CMake files of the tree.

# vn_glob_sources(<out-var> <dir>...): every .cpp below the given folders.
function(vn_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vn_add_test_dir(<name> <dir> LIBS <lib>... [ENV <k=v>...] [MAIN <main.cpp>])
# One GoogleTest binary from every .cpp in <dir> (not recursive, so each
# sub-folder is its own binary); nothing when the folder has no sources yet.
# MAIN replaces GoogleTest's own main (for binaries that need an application
# object before the tests run).
function(vn_add_test_dir name dir)
  cmake_parse_arguments(ARG "" "MAIN" "LIBS;ENV;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  list(SORT srcs)
  if(ARG_MAIN)
    add_executable(${name} ${srcs} ${ARG_MAIN})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  else()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE VN_TEST_DATA_DIR="${dir}/data")
  set(props)
  if(ARG_ENV)
    list(APPEND props ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                       PROPERTIES ${props} TIMEOUT 300)
  if(ARG_LABELS)
    # Labels are set by a script of our own that runs after the discovered
    # tests are defined: a list handed to gtest_discover_tests' PROPERTIES
    # loses its separators on the way into the generated script, so only the
    # first label stuck and the next one was read as a property name.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${script}"
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()
