# The two deliverables: one plug-in target builds the standalone program and the
# VST3 module from the same shared code, which is also the only place JUCE's
# modules are compiled (GUI tests link that shared code too).

find_package(JUCE CONFIG REQUIRED)

# Debian's JUCE carries no codec sources: the system libraries stand in.
pkg_check_modules(QUILLON_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)

juce_add_plugin(Quillon
    VERSION 1.2.0
    PRODUCT_NAME "Quillon"
    COMPANY_NAME "Brennick"
    BUNDLE_ID "com.brennick.quillon"
    PLUGIN_MANUFACTURER_CODE Brnk
    PLUGIN_CODE Qlln
    FORMATS Standalone VST3
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    NEEDS_WEB_BROWSER FALSE
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE QUILLON_GUI_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/source/views/*.cpp")
list(TRANSFORM QUILLON_JUCE_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE QUILLON_JUCE_PATHS)
target_sources(Quillon PRIVATE ${QUILLON_JUCE_PATHS} ${QUILLON_GUI_SOURCES})
if(QUILLON_SANITIZER MATCHES "undefined")
    # The framework copies an empty memory block (every empty juce::URL holds one) with memcpy from a null
    # pointer: harmless, but undefined, so that one check is left out of the framework's core.
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" PROPERTIES
        COMPILE_OPTIONS -fno-sanitize=nonnull-attribute)
endif()

# The maker's web host (download page, user guide, main page, update feed). The default is a reserved
# name that resolves nowhere: the update check finds nothing until the real host is set here.
set(QUILLON_MAKER_HOST "brennick.example" CACHE STRING "Host name of the maker's web site")
if(NOT QUILLON_MAKER_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "QUILLON_MAKER_HOST must be a plain host name (letters, digits, '.' and '-'): '${QUILLON_MAKER_HOST}'")
endif()
# The maker's support e-mail address (the About card's support link); by default support@ at that host.
set(QUILLON_MAKER_SUPPORT_ADDRESS "support@${QUILLON_MAKER_HOST}" CACHE STRING "The maker's support e-mail address")
if(NOT QUILLON_MAKER_SUPPORT_ADDRESS MATCHES "^[A-Za-z0-9._+-]+@[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "QUILLON_MAKER_SUPPORT_ADDRESS must be a plain address (name@host): '${QUILLON_MAKER_SUPPORT_ADDRESS}'")
endif()
set_source_files_properties("${PROJECT_SOURCE_DIR}/source/editor/maker_site.cpp" PROPERTIES
    COMPILE_DEFINITIONS "QUILLON_MAKER_HOST=\"${QUILLON_MAKER_HOST}\";QUILLON_MAKER_SUPPORT_ADDRESS=\"${QUILLON_MAKER_SUPPORT_ADDRESS}\"")
target_include_directories(Quillon PUBLIC "${PROJECT_SOURCE_DIR}/source")
# The plug-in's own VST3 interface (the live meter) is declared with the SDK's base types.
set(QUILLON_VST3_SDK_DIR "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_include_directories(Quillon SYSTEM PUBLIC "${QUILLON_VST3_SDK_DIR}")

target_compile_definitions(Quillon
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_JACK=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(Quillon
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_dsp
    PUBLIC
        quillon_qc
        quillon_engine
        quillon_model
        PkgConfig::QUILLON_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# What links the shared code (the tests of its parts) sees JUCE's headers configured as the shared code was
# built, without compiling the modules a second time.
set(QUILLON_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils juce_dsp)
list(TRANSFORM QUILLON_JUCE_MODULES PREPEND "JUCE_MODULE_AVAILABLE_" OUTPUT_VARIABLE QUILLON_JUCE_AVAILABLE)
list(TRANSFORM QUILLON_JUCE_AVAILABLE APPEND "=1")
target_include_directories(Quillon INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(Quillon INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    ${QUILLON_JUCE_AVAILABLE})

# The marks the editor draws (the maker's logo, its upright form on the About card, the product's logotype and
# the welcome page's product logo for dark and light backgrounds), embedded in the shared code.
juce_add_binary_data(QuillonWordmarks NAMESPACE QuillonBinary HEADER_NAME quillon_wordmarks.h SOURCES
    "${PROJECT_SOURCE_DIR}/resources/maker_logo.png"
    "${PROJECT_SOURCE_DIR}/resources/maker_logo_upright.png"
    "${PROJECT_SOURCE_DIR}/resources/product_logotype.png"
    "${PROJECT_SOURCE_DIR}/resources/quillonlogoviolet1200px.png"
    "${PROJECT_SOURCE_DIR}/resources/quillonlogovioletfondclair1200px.png")
target_link_libraries(Quillon PRIVATE QuillonWordmarks)

# Draws those PNGs again (run by hand when the marks change).
add_executable(quillon_wordmarks EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/resources/wordmark_generator.cpp")
target_link_libraries(quillon_wordmarks PRIVATE Quillon)
