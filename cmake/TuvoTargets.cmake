# Warnings are errors in our own code; third-party headers come in as system includes.
function(tuvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
  # GCC 12 reports false overlaps in std::string concatenation at -O2 and above
  # (GCC bug 105329); they stay warnings so that optimised builds still build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
    # Optimised, it also reports impossible overflows inside vector and string code.
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-Wno-error=array-bounds;-Wno-error=stringop-overflow>")
  endif()
  # moc's Ninja depfile knows only the headers it already ran on, so a new Q_OBJECT
  # header would be missed in an existing build folder: every configure (a new
  # file triggers one) makes moc look at all headers again.
  get_target_property(_bin ${target} BINARY_DIR)
  file(REMOVE ${_bin}/${target}_autogen/timestamp)
endfunction()

# Collects every .cpp of a folder; new files are picked up at the next build.
# Headers are listed too, so that moc sees a new Q_OBJECT header in an existing build.
function(tuvo_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _srcs EXCLUDE REGEX ".*/main\\.cpp$")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# One test program per tests/ sub-folder: every *_test.cpp in it.
function(tuvo_test_folder name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  tuvo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TUVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TUVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # The environment is set after discovery by a file of our own: a list handed
  # through gtest_discover_tests' PROPERTIES keeps only its first entry. The
  # temporary folder is short, since local sockets under it need short paths.
  string(MD5 _tag "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${_tag}" 0 8 _tag)
  set(_tmp "/tmp/tuvo-test-${_tag}")
  file(MAKE_DIRECTORY ${_tmp})
  set(_env "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;XDG_RUNTIME_DIR=${TUVO_TEST_RUNTIME_DIR};TUVO_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-home/registry;TMPDIR=${_tmp};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;ASAN_OPTIONS=detect_leaks=1")
  set(_envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${_envfile}
    "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${_env}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_envfile})
endfunction()
