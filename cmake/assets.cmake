# Runs the host asset generator and embeds its output: resources of type
# "DDS" by id on Windows, a linked id table on Linux.

# The ids come from the one asset table, which the generator, the store and
# the scene read as C++: a row is MAREVIA_ASSET(first, count, name, kind).
set(MAREVIA_ASSET_TABLE "${PROJECT_SOURCE_DIR}/assets/asset_table.def")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${MAREVIA_ASSET_TABLE}")
file(STRINGS "${MAREVIA_ASSET_TABLE}" asset_rows REGEX "MAREVIA_ASSET")
set(MAREVIA_ASSET_IDS)
foreach(row IN LISTS asset_rows)
  if(row MATCHES "^ *//")
    continue()
  endif()
  # A row the compiler would read and this would not must stop the build.
  if(NOT row MATCHES "^MAREVIA_ASSET\\( *([0-9]+), *([0-9]+), *[A-Za-z0-9]+, *[A-Za-z0-9]+\\)$")
    message(FATAL_ERROR "asset_table.def: not a row of one asset: ${row}")
  endif()
  math(EXPR last "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2} - 1")
  foreach(id RANGE ${CMAKE_MATCH_1} ${last})
    list(APPEND MAREVIA_ASSET_IDS ${id})
  endforeach()
endforeach()
if(NOT MAREVIA_ASSET_IDS)
  message(FATAL_ERROR "asset_table.def: no assets")
endif()

set(MAREVIA_ASSET_DIR "${PROJECT_BINARY_DIR}/assets_out")
set(asset_files)
foreach(id IN LISTS MAREVIA_ASSET_IDS)
  list(APPEND asset_files "${MAREVIA_ASSET_DIR}/${id}.bin")
endforeach()

if(CMAKE_CROSSCOMPILING)
  # The generator is a host program: build it with the native compilers.
  include(ExternalProject)
  ExternalProject_Add(host_tools
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools"
    BINARY_DIR "${PROJECT_BINARY_DIR}/host_tools"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -G Ninja
    CMAKE_GENERATOR Ninja
    INSTALL_COMMAND ""
    BUILD_ALWAYS 1
    BUILD_BYPRODUCTS "${PROJECT_BINARY_DIR}/host_tools/assetgen/assetgen")
  set(ASSETGEN "${PROJECT_BINARY_DIR}/host_tools/assetgen/assetgen")
  # The program's file as well: a rebuilt generator regenerates the assets.
  set(ASSETGEN_DEP host_tools "${ASSETGEN}")
else()
  add_subdirectory(tools)
  set(ASSETGEN $<TARGET_FILE:assetgen>)
  set(ASSETGEN_DEP assetgen)
endif()

# Icon 101 of the Windows program, drawn by the same generator.
set(MAREVIA_ICON "${MAREVIA_ASSET_DIR}/marevia.ico")

add_custom_command(
  OUTPUT ${asset_files} "${MAREVIA_ICON}"
  COMMAND "${ASSETGEN}" --out "${MAREVIA_ASSET_DIR}"
  DEPENDS ${ASSETGEN_DEP}
  COMMENT "Generating the embedded assets"
  VERBATIM)
add_custom_target(marevia_asset_files DEPENDS ${asset_files} "${MAREVIA_ICON}")

if(WIN32)
  # Data, not text: no language.
  set(rc "LANGUAGE 0, 0\n")
  foreach(id IN LISTS MAREVIA_ASSET_IDS)
    string(APPEND rc "${id} DDS \"${MAREVIA_ASSET_DIR}/${id}.bin\"\n")
  endforeach()
  file(WRITE "${PROJECT_BINARY_DIR}/assets.rc.in" "${rc}")
  configure_file("${PROJECT_BINARY_DIR}/assets.rc.in" "${PROJECT_BINARY_DIR}/assets.rc" COPYONLY)
  set(MAREVIA_ASSETS_RC "${PROJECT_BINARY_DIR}/assets.rc")
  set_source_files_properties("${MAREVIA_ASSETS_RC}" PROPERTIES OBJECT_DEPENDS "${asset_files}")
  add_library(marevia_win32_assets STATIC "${PROJECT_SOURCE_DIR}/platform/win32/resource_asset_source.cpp")
  target_include_directories(marevia_win32_assets PRIVATE "${PROJECT_SOURCE_DIR}")
else()
  # .incbin keeps the bytes out of the compiler: the assembler copies them.
  set(asm "")
  set(table "")
  foreach(id IN LISTS MAREVIA_ASSET_IDS)
    string(APPEND asm "  .section .rodata.marevia_asset_${id},\"a\"\n  .balign 16\n"
      "  .global marevia_asset_${id}_begin\nmarevia_asset_${id}_begin:\n"
      "  .incbin \"${MAREVIA_ASSET_DIR}/${id}.bin\"\n"
      "  .global marevia_asset_${id}_end\nmarevia_asset_${id}_end:\n")
    string(APPEND table "  {${id}, marevia_asset_${id}_begin, marevia_asset_${id}_end},\n")
    string(APPEND decls "extern const unsigned char marevia_asset_${id}_begin[], marevia_asset_${id}_end[];\n")
  endforeach()
  string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")
  file(WRITE "${PROJECT_BINARY_DIR}/embedded_assets.S.in" "${asm}")
  configure_file("${PROJECT_BINARY_DIR}/embedded_assets.S.in" "${PROJECT_BINARY_DIR}/embedded_assets.S" COPYONLY)
  file(WRITE "${PROJECT_BINARY_DIR}/embedded_assets_table.cpp.in"
    "// Generated: the id table of the embedded assets.\n"
    "#include \"assets/embedded_table.h\"\n"
    "extern \"C\" {\n${decls}}\n"
    "namespace assets {\nconst EmbeddedAsset kEmbeddedAssets[] = {\n${table}};\n"
    "const unsigned kEmbeddedAssetCount = sizeof(kEmbeddedAssets) / sizeof(kEmbeddedAssets[0]);\n}\n")
  configure_file("${PROJECT_BINARY_DIR}/embedded_assets_table.cpp.in"
    "${PROJECT_BINARY_DIR}/embedded_assets_table.cpp" COPYONLY)
  enable_language(ASM)
  set_source_files_properties("${PROJECT_BINARY_DIR}/embedded_assets.S" PROPERTIES
    OBJECT_DEPENDS "${asset_files}")
  add_library(marevia_embedded_assets STATIC
    "${PROJECT_BINARY_DIR}/embedded_assets.S" "${PROJECT_BINARY_DIR}/embedded_assets_table.cpp"
    "${PROJECT_SOURCE_DIR}/platform/linux/embedded_asset_source.cpp")
  target_include_directories(marevia_embedded_assets PRIVATE "${PROJECT_SOURCE_DIR}")
  add_dependencies(marevia_embedded_assets marevia_asset_files)
endif()

# Gives a program the embedded assets and their source (program_assets.h):
# the resource script on Windows, the linked table on Linux.
function(marevia_embed_assets target)
  if(WIN32)
    target_sources(${target} PRIVATE "${MAREVIA_ASSETS_RC}")
    # Source properties are per directory: recompile the script in the
    # target's own when an asset changes.
    set_source_files_properties("${MAREVIA_ASSETS_RC}" TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS "${asset_files}")
    add_dependencies(${target} marevia_asset_files)
    target_link_libraries(${target} PRIVATE marevia_win32_assets)
  else()
    target_link_libraries(${target} PRIVATE marevia_embedded_assets)
  endif()
endfunction()

# The saver's entry points install the source themselves; a program whose
# main is not ours (GoogleTest's, Google Benchmark's, a test helper's) gets
# it installed before main.
add_library(marevia_assets_at_start OBJECT "${PROJECT_SOURCE_DIR}/platform/common/assets_at_start.cpp")
target_include_directories(marevia_assets_at_start PRIVATE "${PROJECT_SOURCE_DIR}")
function(marevia_install_assets_at_start target)
  target_link_libraries(${target} PRIVATE marevia_assets_at_start)
endfunction()
