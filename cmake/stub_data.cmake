# The stub's data resources: KEY 250 (the configuration archive password is its MD5 text) and the
# archiver DLL it writes out at start-up, gzip-compressed (the stub inflates it; that halves the
# DLL's share of the stub). Both are generated into the build tree, never committed.
find_program(QVX_GZIP gzip REQUIRED)
function(qvx_add_stub_data stub dll_target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/stub_data)
  set(key_file ${dir}/setup_key.bin)
  set(dll_plain ${dir}/7-zip32.dll)
  set(dll_copy ${dir}/7-zip32.dll.gz)
  file(MAKE_DIRECTORY ${dir})
  # Exactly the key's bytes, no line break: the password depends on every byte.
  file(CONFIGURE OUTPUT ${key_file} CONTENT "${QVX_SETUP_KEY}" @ONLY)
  # -n: no name and no time in the member, so the same DLL gives the same stub.
  add_custom_command(OUTPUT ${dll_copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${dll_target}> ${dll_plain}
    COMMAND ${QVX_GZIP} -9 -n -f ${dll_plain}
    DEPENDS ${dll_target}
    COMMENT "Embedding the archiver DLL")
  add_custom_target(${stub}_dll_copy DEPENDS ${dll_copy})
  set(rc ${dir}/stub_data.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "250 KEY \"${key_file}\"\nARCHIVER_DLL RCDATA \"${dll_copy}\"\n" @ONLY)
  target_sources(${stub} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${dll_copy};${key_file}")
  add_dependencies(${stub} ${stub}_dll_copy)
endfunction()
