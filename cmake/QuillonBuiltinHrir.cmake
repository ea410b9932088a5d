# The built-in HRIR tables of quillon_engine, generated at build time from the
# KEMAR SOFA file that Debian's libmysofa1 installs (see
# resources/builtin_hrir_generator.cpp).

set(QUILLON_BUILTIN_HRIR_SOFA "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa"
    CACHE FILEPATH "SOFA file the built-in HRIR tables are derived from")
if(NOT EXISTS "${QUILLON_BUILTIN_HRIR_SOFA}")
    message(FATAL_ERROR "${QUILLON_BUILTIN_HRIR_SOFA} is missing: install libmysofa1 (scripts/install-deps.sh)")
endif()

add_executable(quillon_builtin_hrir_generator "${PROJECT_SOURCE_DIR}/resources/builtin_hrir_generator.cpp")
target_compile_options(quillon_builtin_hrir_generator PRIVATE ${QUILLON_WARNINGS})
target_link_libraries(quillon_builtin_hrir_generator PRIVATE PkgConfig::MYSOFA)

set(QUILLON_BUILTIN_HRIR_TABLES "${PROJECT_BINARY_DIR}/generated/builtin_hrir_tables.cpp")
add_custom_command(
    OUTPUT "${QUILLON_BUILTIN_HRIR_TABLES}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/generated"
    COMMAND quillon_builtin_hrir_generator "${QUILLON_BUILTIN_HRIR_SOFA}" "${QUILLON_BUILTIN_HRIR_TABLES}"
    DEPENDS quillon_builtin_hrir_generator "${QUILLON_BUILTIN_HRIR_SOFA}"
    COMMENT "Generating the built-in HRIR tables"
    VERBATIM)
target_sources(quillon_engine PRIVATE "${QUILLON_BUILTIN_HRIR_TABLES}")
