# Each layer of the project is seen under its own folder name ("core/frame_reader.h") by the
# targets that link it, and by no other: its include root is a folder of the build tree that
# holds a link to that layer alone. A wrong include (the core reaching into tools/, say) then
# fails to compile instead of going unnoticed, and dependencies can only point the way the
# links of the targets point.
function(stereoprobe_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  get_filename_component(linkParent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${linkParent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
