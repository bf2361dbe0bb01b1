# Small helpers shared by the CMake files of the tree.

# The sanitizer build (scripts/sanitize) runs every test with leak checking
# off: Qt, fontconfig, CPython and OpenImageIO keep caches to the exit. The
# tests of code that owns every byte it allocates (the farm client library,
# farmsim) count leaks: their processes get this environment.
set(VN_COUNT_LEAKS_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1")

# vn_count_leaks(<test>...): the leak-counting environment for tests added
# with add_test, in the sanitizer build.
function(vn_count_leaks)
  if(VORNUI_SANITIZE)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "${VN_COUNT_LEAKS_ENV}")
  endif()
endfunction()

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

# vn_test_places(<target> <NAME> <path>...): compile definitions naming
# places of the checkout and of the build for a test program, relative to
# the build's root; vntest::builtPath (tests/support/BuildPaths.h) resolves
# them when the test runs. An absolute path in a definition would change the
# hash of every source of the target from one clone to the next, and a fresh
# clone would compile them all again instead of taking them from the cache.
function(vn_test_places target)
  set(defs)
  set(rest ${ARGN})
  while(rest)
    list(POP_FRONT rest name place)
    list(APPEND defs "${name}=\"$<PATH:RELATIVE_PATH,${place},${CMAKE_BINARY_DIR}>\"")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${defs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
endfunction()

# vn_test_code_flags(<target>): the test code of an optimised build is
# compiled with -Og instead of -O2. Test code is mostly GoogleTest's and
# Qt's macros and templates, which cost the optimiser more than the rest of
# the tree (a window test: 15 s at -O2, 8.4 s at -Og) and gain nothing from
# it; the code under test is the libraries', compiled as the program is.
# -Og keeps what a debugger shows of the tests, too. The instrumented
# builds (Debug, scripts/sanitize and scripts/tsan) compile the test code
# at -O0, where it also costs least.
function(vn_test_code_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>
                                           $<$<CONFIG:Debug>:-O0>)
endfunction()

# Unity batches: the Qt layers and the test binaries compile their sources
# in batches, one translation unit per batch, so Qt's and GoogleTest's
# headers are parsed once per batch instead of once per file (a cold build
# of the tree takes about a third of the processor time). The batch files
# name their sources by paths relative to themselves, so their text, and with
# it the compiler cache's key, is the same in every clone (CMake's own unity
# files name them by absolute path, which misses the cache in a fresh clone).
# Names that several sources of one folder keep for themselves in unnamed
# namespaces are named apart in the code, except each file's source path
# constant, which its batch renames. A source stays on its own when it
# includes X11's headers (whose macros
# None, Bool, Status and Unsorted meet Qt's names) or its own moc file.
# A folder lists in VN_UNITY_ALONE the sources that must not share a batch
# (a file-local function that bears the name of another file's public one
# would be passed over for it without a word). VORNUI_UNITY=OFF compiles
# file by file (for tools that want a compile
# command per source).
set(VN_UNITY_BATCH 8)
function(vn_unity_batches target)
  if(NOT VORNUI_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(batch)
  set(index 0)
  set(batches)
  list(APPEND srcs "")  # flushes the last batch
  foreach(src IN LISTS srcs)
    set(flush FALSE)
    if(src STREQUAL "")
      set(flush TRUE)
    else()
      if(NOT IS_ABSOLUTE "${src}")
        set(src "${target_dir}/${src}")
      endif()
      # Only the target's own sources: a file that several targets of one
      # folder share (a test main) keeps its own compilation.
      string(FIND "${src}" "${target_dir}/" at)
      if(NOT src MATCHES "\\.cpp$" OR NOT at EQUAL 0)
        continue()
      endif()
      # A program's main stays alone: in a batch it would come with the
      # library code that a test binary links, beside the test's own main.
      get_filename_component(name "${src}" NAME)
      if(name STREQUAL "main.cpp" OR src IN_LIST VN_UNITY_ALONE)
        continue()
      endif()
      file(STRINGS "${src}" alone REGEX "#include [<\"](X11/|platform/Xhk\\.h|[A-Za-z0-9_]+\\.moc\")")
      if(alone)
        continue()
      endif()
      list(APPEND batch "${src}")
      list(LENGTH batch n)
      if(n EQUAL VN_UNITY_BATCH)
        set(flush TRUE)
      endif()
    endif()
    list(LENGTH batch n)
    if(flush AND n GREATER 1)
      set(text "// Generated: one batch of ${target}'s sources.\n")
      set(k 0)
      foreach(member IN LISTS batch)
        file(RELATIVE_PATH rel "${dir}" "${member}")
        # Each file's own source path constant (kSource, for assertions),
        # and the file-local names a folder declares in VN_UNITY_LOCAL_NAMES
        # (a regular expression; the client library's field ids), get names
        # of their own within the batch.
        set(local)
        file(STRINGS "${member}" own REGEX "QString kSource = ")
        if(own)
          list(APPEND local kSource)
        endif()
        if(VN_UNITY_LOCAL_NAMES)
          file(STRINGS "${member}" lines REGEX "${VN_UNITY_LOCAL_NAMES}")
          foreach(line IN LISTS lines)
            string(REGEX MATCHALL "${VN_UNITY_LOCAL_NAMES}" names "${line}")
            list(APPEND local ${names})
          endforeach()
          list(REMOVE_DUPLICATES local)
        endif()
        foreach(name IN LISTS local)
          string(APPEND text "#define ${name} ${name}_${k}\n")
        endforeach()
        string(APPEND text "#include \"${rel}\"\n")
        foreach(name IN LISTS local)
          string(APPEND text "#undef ${name}\n")
        endforeach()
        math(EXPR k "${k} + 1")
      endforeach()
      set(out "${dir}/unity_${index}.cpp")
      file(WRITE "${out}.new" "${text}")
      file(COPY_FILE "${out}.new" "${out}" ONLY_IF_DIFFERENT)
      file(REMOVE "${out}.new")
      # The members stay in the target (automoc and autouic read them) but
      # are compiled through their batch.
      set_source_files_properties(${batch} PROPERTIES HEADER_FILE_ONLY ON SKIP_AUTOMOC ON)
      list(APPEND batches "${out}")
      math(EXPR index "${index} + 1")
      set(batch)
    elseif(flush)
      set(batch)
    endif()
  endforeach()
  if(batches)
    target_sources(${target} PRIVATE ${batches})
    # A test's fixture in an unnamed namespace of a file that its batch
    # includes is no longer "in the main file" to GCC, which then warns about
    # every TEST_F deriving from it; the linkage is as intended.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# vn_add_test_dir(<name> <dir> LIBS <lib>... [ENV <k=v>...] [MAIN <main.cpp>]
#                 [COUNT_LEAKS] [FILE_BY_FILE])
# One GoogleTest binary from every .cpp in <dir> (not recursive, so each
# sub-folder is its own binary); nothing when the folder has no sources yet.
# MAIN replaces GoogleTest's own main (for binaries that need an application
# object before the tests run). COUNT_LEAKS: in the sanitizer build a leak
# fails the test (vn_count_leaks). FILE_BY_FILE: no unity batches (the
# client library's tests share helper names across their files).
function(vn_add_test_dir name dir)
  cmake_parse_arguments(ARG "COUNT_LEAKS;FILE_BY_FILE" "MAIN" "LIBS;ENV;LABELS" ${ARGN})
  if(ARG_COUNT_LEAKS AND VORNUI_SANITIZE)
    list(APPEND ARG_ENV "${VN_COUNT_LEAKS_ENV}")
  endif()
  # The binaries that scripts/tsan runs (tests/CMakeLists.txt) are labelled
  # for it.
  if(name IN_LIST VN_TSAN_TESTS)
    list(APPEND ARG_LABELS tsan)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  list(SORT srcs)
  # The folder's headers are sources too, so that automoc finds the Q_OBJECT
  # classes they declare also when their .cpp is compiled in a batch.
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  list(SORT headers)
  # They are read for moc only: the forms they include are the layers'.
  set_source_files_properties(${headers} PROPERTIES SKIP_AUTOUIC ON)
  list(APPEND srcs ${headers})
  if(ARG_MAIN)
    add_executable(${name} ${srcs} ${ARG_MAIN})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  else()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/tests/support)
  vn_test_code_flags(${name})
  if(NOT ARG_FILE_BY_FILE)
    vn_unity_batches(${name})
  endif()
  vn_test_places(${name} VN_TEST_DATA_DIR ${dir}/data)
  set(props)
  if(ARG_ENV)
    list(APPEND props ENVIRONMENT "${ARG_ENV}")
  endif()
  if(VORNUI_TEST_WHOLE AND NOT name IN_LIST VN_PER_CASE_TESTS)
    # The binary is one test, run whole in one process (scripts/gtest-whole
    # names a failed, crashed or hung case and runs the cases after a crash
    # in a new process); each case still has 300 s.
    add_test(NAME ${name}
             COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/gtest-whole
                     --case-timeout 300 $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ${props} TIMEOUT 3600)
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    return()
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

# vn_add_qt_layer(<target> <dir> [LIBS <lib>...] [QT <component>...]
#                 [SOURCES <file>...])
# One library of the Qt side from every .cpp, .h, .ui and .qrc below <dir>
# (and any SOURCES kept elsewhere, such as a resource file of resources/),
# so new units need no edit of a CMake file. Code includes headers relative
# to <dir> ("model/VornItemModel.h"). A layer that has no sources yet is an
# interface library that only passes its dependencies on.
function(vn_add_qt_layer target dir)
  cmake_parse_arguments(ARG "" "" "LIBS;QT;SOURCES" ${ARGN})
  find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets ${ARG_QT})
  set(qt_libs)
  foreach(component Core Gui Widgets ${ARG_QT})
    list(APPEND qt_libs Qt5::${component})
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE extras CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${dir})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS} ${qt_libs})
    return()
  endif()
  list(SORT sources)
  list(SORT extras)
  add_library(${target} ${VN_LIBRARY_TYPE} ${sources} ${extras} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                        POSITION_INDEPENDENT_CODE ON)
  # With Ninja, the moc step does not notice a header that a re-glob added
  # (its stamp depends only on files it already knew). Every configure, which
  # a new file triggers, drops the stamp so that new Q_OBJECT headers get moc.
  # Its parse cache goes too: a source that moves into a unity batch leaves
  # its header to be read afresh.
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp
       ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_autogen.dir/ParseCache.txt)
  target_include_directories(${target} PUBLIC ${dir})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} ${qt_libs})
  vn_unity_batches(${target})
endfunction()

# vn_add_qt_test_folders(<prefix> <dir> LIBS <lib>... [LABELS <label>...])
# One test binary per folder below <dir> (<dir>/model -> <prefix>_model_tests),
# each with the main that creates the application object first, offscreen.
function(vn_add_qt_test_folders prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Test)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    get_filename_component(sub ${child} NAME)
    set(name ${prefix}_${sub}_tests)
    vn_add_test_dir(${name} ${child}
                    LIBS ${ARG_LIBS} Qt5::Test
                    MAIN ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
                    ENV QT_QPA_PLATFORM=offscreen
                    LABELS ${prefix} ${ARG_LABELS})
    if(TARGET ${name})
      set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp
           ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_autogen.dir/ParseCache.txt)
    endif()
  endforeach()
endfunction()
