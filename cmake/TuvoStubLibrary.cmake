# Player variants and the stub library "tuvos.dll" with its index "dataxml.xml".
#
# The engine (tuvo_player_lib) is compiled once. A variant is main.cpp plus
# player/variant/feature_set.cpp compiled with its TUVO_NO_FEATURE_* definitions,
# linked with the feature libraries it carries: the code of feature <word> lives in
# player/feature_<word>/*.cpp and becomes tuvo_feature_<word>, with the outside
# libraries listed below. A variant's flag is the set of features it leaves out,
# in the bits of the build's feature byte.
set(TUVO_FEATURE_WORDS gif xml ocx mp3 mod net cry)
set(TUVO_FEATURE_LIBS_gif GIF::GIF)
set(TUVO_FEATURE_LIBS_xml pugixml::pugixml)
set(TUVO_FEATURE_LIBS_mp3 PkgConfig::SDL2_MIXER)
set(TUVO_FEATURE_LIBS_mod PkgConfig::SDL2_MIXER)
# libcurl is loaded by the first transfer (dlopen): only its headers are built against.
set(TUVO_FEATURE_LIBS_net ${CMAKE_DL_LIBS})
# So is the cipher library, by the first text sealed or opened.
set(TUVO_FEATURE_LIBS_cry ${CMAKE_DL_LIBS})

foreach(word ${TUVO_FEATURE_WORDS})
  file(GLOB _fsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/player/feature_${word}/*.cpp)
  if(_fsrcs)
    add_library(tuvo_feature_${word} STATIC ${_fsrcs})
    tuvo_warnings(tuvo_feature_${word})
    target_link_libraries(tuvo_feature_${word} PUBLIC tuvo_player_lib ${TUVO_FEATURE_LIBS_${word}})
  endif()
  if(word STREQUAL "net" AND TARGET tuvo_feature_net)
    target_include_directories(tuvo_feature_net PRIVATE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
  if(word STREQUAL "cry" AND TARGET tuvo_feature_cry)
    target_include_directories(tuvo_feature_cry PRIVATE $<TARGET_PROPERTY:PkgConfig::NETTLE,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
endforeach()

function(tuvo_player_variant target flag)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/player/variant/feature_set.cpp)
  # A library the program never calls is not loaded by it either: a variant that
  # leaves a feature out must not depend on that feature's outside library.
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  set(_bit 1)
  foreach(word ${TUVO_FEATURE_WORDS})
    math(EXPR _out "${flag} & ${_bit}")
    string(TOUPPER ${word} _upper)
    if(_out)
      target_compile_definitions(${target} PRIVATE TUVO_NO_FEATURE_${_upper}=1)
    elseif(TARGET tuvo_feature_${word})
      target_link_libraries(${target} PRIVATE tuvo_feature_${word})
    endif()
    math(EXPR _bit "${_bit} * 2")
  endforeach()
endfunction()

# The full player is the stub with flag 0.
tuvo_player_variant(tuvo 0)

# Stubs in index order: on equal sizes the earlier one wins, so the ones that leave
# out most come first. 127 leaves out every optional feature; 96 networking and
# encryption.
set(TUVO_STUB_FLAGS 127 96 0 CACHE STRING "Feature flags of the stubs in the stub library")
set(_stub_args)
set(_stub_deps)
foreach(flag ${TUVO_STUB_FLAGS})
  if(flag EQUAL 0)
    set(_t tuvo)
  else()
    set(_t tuvo_stub_${flag})
    add_executable(${_t} ${CMAKE_SOURCE_DIR}/player/main.cpp)
    tuvo_warnings(${_t})
    target_link_libraries(${_t} PRIVATE tuvo_player_lib)
    set_target_properties(${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/player/stubs)
    tuvo_player_variant(${_t} ${flag})
  endif()
  # A built character carries the player's code, not its debug information.
  set(_stripped ${CMAKE_BINARY_DIR}/player/stubs/stripped/stub_${flag})
  add_custom_command(OUTPUT ${_stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/player/stubs/stripped
    COMMAND ${CMAKE_STRIP} --strip-all -o ${_stripped} $<TARGET_FILE:${_t}>
    DEPENDS ${_t}
    COMMENT "Stripping the player stub ${flag}"
    VERBATIM)
  list(APPEND _stub_args "${flag}=${_stripped}")
  list(APPEND _stub_deps ${_stripped})
endforeach()

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/tuvos.dll ${CMAKE_BINARY_DIR}/bin/dataxml.xml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND mkstublib ${CMAKE_BINARY_DIR}/bin/tuvos.dll ${CMAKE_BINARY_DIR}/bin/dataxml.xml ${_stub_args}
  DEPENDS mkstublib ${_stub_deps}
  COMMENT "Joining the player stubs into tuvos.dll"
  VERBATIM)
add_custom_target(tuvo_stub_library ALL
  DEPENDS ${CMAKE_BINARY_DIR}/bin/tuvos.dll ${CMAKE_BINARY_DIR}/bin/dataxml.xml)
