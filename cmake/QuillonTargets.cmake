# Helpers that turn the folders of the layout into targets, so that adding a
# source, a test or a benchmark needs no edit of a CMakeLists file.

set(QUILLON_WARNINGS -Wall -Wextra -Wshadow)

# Sources of the headless folders that need JUCE: they are built into the
# application's shared code (the only place JUCE is compiled), not into the
# headless libraries.
set(QUILLON_JUCE_SOURCES
    source/engine/bounded_audio_reader.cpp
    source/engine/live_loudness_readout.cpp
    source/engine/processor.cpp
    source/engine/stereo_reference_loader.cpp
)

# A static library made of every .cpp of one source folder (not its subfolders),
# less the JUCE sources above.
function(quillon_add_library name folder)
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    foreach(juceSource IN LISTS QUILLON_JUCE_SOURCES)
        list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/${juceSource}")
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/source")
        target_compile_options(${name} PRIVATE ${QUILLON_WARNINGS})
        target_link_libraries(${name} PUBLIC ${ARGN})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/source")
        target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
endfunction()
