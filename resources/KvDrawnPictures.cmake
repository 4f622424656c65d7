# kv_drawn_pictures(<name> GENERATOR <source.cpp> COMMENT <what> PICTURES <png>...)
# Builds kv_<name>gen from the source; during the build it draws the pictures into
# <binary dir>/<name>/resources/ and rcc compiles them into qrc_<name>.cpp (":/resources/<png>"),
# whose path is left in KV_<NAME>_CPP of the caller's scope.
function(kv_drawn_pictures name)
  cmake_parse_arguments(P "" "GENERATOR;COMMENT" "PICTURES" ${ARGN})
  set(gen kv_${name}gen)
  add_executable(${gen} ${P_GENERATOR})
  set_target_properties(${gen} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${gen} PRIVATE Qt5::Gui)

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(files "")
  set(pngs "")
  foreach(f ${P_PICTURES})
    string(APPEND files "    <file>resources/${f}</file>\n")
    list(APPEND pngs ${dir}/resources/${f})
  endforeach()
  file(CONFIGURE OUTPUT ${dir}/${name}.qrc CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${files}  </qresource>\n</RCC>\n")
  add_custom_command(OUTPUT ${pngs}
                     COMMAND ${gen} ${dir}
                     DEPENDS ${gen}
                     COMMENT "Drawing ${P_COMMENT}")
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp)
  add_custom_command(OUTPUT ${cpp}
                     COMMAND Qt5::rcc --name ${name} -o ${cpp} ${dir}/${name}.qrc
                     DEPENDS ${pngs} ${dir}/${name}.qrc
                     WORKING_DIRECTORY ${dir}
                     COMMENT "Compiling ${P_COMMENT}")
  set_source_files_properties(${cpp} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
  string(TOUPPER ${name} upper)
  set(KV_${upper}_CPP ${cpp} PARENT_SCOPE)
endfunction()
