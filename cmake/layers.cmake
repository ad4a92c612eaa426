# The portable layers, one static library per folder, each linked to the
# layers it uses and to nothing above it. From the bottom up:
#   core  gfx  os  settings  assets  audio  diag
#   scene nodes  render  scene  resources  shell  app
# The renderer draws the scene's nodes (by design: its passes walk them), so
# the scene folder makes two libraries: the nodes, their paths and the camera
# below the renderer, and the scene that owns a renderer and builds its parts
# above it. The shell keeps the settings store and the surf player as members;
# the application is built on the shell.
get_filename_component(MAREVIA_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# One layer: the *.cpp files of its folder (less EXCLUDE, or ONLY those) as a
# static library, linked to LINKS. A folder of headers alone makes an
# interface library.
function(marevia_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR" "ONLY;EXCLUDE;LINKS")
  set(dir "${MAREVIA_SOURCE_DIR}/${arg_DIR}")
  if(arg_ONLY)
    list(TRANSFORM arg_ONLY PREPEND "${dir}/" OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(TRANSFORM arg_EXCLUDE PREPEND "${dir}/")
    list(REMOVE_ITEM sources ${arg_EXCLUDE})
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${MAREVIA_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${MAREVIA_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${arg_LINKS})
  endif()
endfunction()

# Every layer, named <prefix><folder>, and <prefix>portable for all of them.
# The programs use marevia_; the fuzz targets make an instrumented set.
function(marevia_portable_layers p)
  set(nodes scene_node.cpp paths.cpp creatures.cpp camera.cpp)
  marevia_layer(${p}core DIR core)
  marevia_layer(${p}gfx DIR gfx LINKS ${p}core)
  marevia_layer(${p}os DIR os LINKS ${p}gfx)
  marevia_layer(${p}settings DIR settings LINKS ${p}os)
  marevia_layer(${p}assets DIR assets LINKS ${p}gfx JPEG::JPEG)
  marevia_layer(${p}audio DIR audio LINKS ${p}assets)
  marevia_layer(${p}diag DIR diag)
  marevia_layer(${p}scene_nodes DIR scene ONLY ${nodes} LINKS ${p}assets)
  marevia_layer(${p}render DIR render LINKS ${p}scene_nodes)
  marevia_layer(${p}scene DIR scene EXCLUDE ${nodes} LINKS ${p}render)
  marevia_layer(${p}resources DIR resources)
  marevia_layer(${p}shell DIR shell LINKS ${p}settings ${p}audio ${p}os)
  marevia_layer(${p}app DIR app LINKS ${p}shell ${p}scene ${p}resources)
  add_library(${p}portable INTERFACE)
  target_link_libraries(${p}portable INTERFACE ${p}app ${p}diag)
endfunction()
