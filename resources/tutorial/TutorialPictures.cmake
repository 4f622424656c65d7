# The guided tour's pictures, drawn at build time and compiled into a Qt resource at
# ":/resources/tutorial-*.png"; included where the resource library is defined, which adds
# KV_TUTORIAL_PICTURES_CPP to its sources.

add_executable(kv_tutorialpicturesgen ${CMAKE_CURRENT_LIST_DIR}/TutorialPicturesGen.cpp)
set_target_properties(kv_tutorialpicturesgen PROPERTIES AUTOMOC OFF)
target_link_libraries(kv_tutorialpicturesgen PRIVATE Qt5::Gui)

set(KV_TUTORIAL_PICTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/tutorial-pictures)
set(_kv_tutorial_pngs tutorial-grid.png tutorial-params.png tutorial-triangle.png)
set(_kv_tutorial_files "")
set(_kv_tutorial_outputs "")
foreach(png ${_kv_tutorial_pngs})
  string(APPEND _kv_tutorial_files "    <file>resources/${png}</file>\n")
  list(APPEND _kv_tutorial_outputs ${KV_TUTORIAL_PICTURES_DIR}/resources/${png})
endforeach()
file(CONFIGURE OUTPUT ${KV_TUTORIAL_PICTURES_DIR}/tutorialpictures.qrc CONTENT
     "<RCC>\n  <qresource prefix=\"/\">\n${_kv_tutorial_files}  </qresource>\n</RCC>\n")
add_custom_command(OUTPUT ${_kv_tutorial_outputs}
                   COMMAND kv_tutorialpicturesgen ${KV_TUTORIAL_PICTURES_DIR}
                   DEPENDS kv_tutorialpicturesgen
                   COMMENT "Drawing the guided tour's pictures")
set(KV_TUTORIAL_PICTURES_CPP ${CMAKE_CURRENT_BINARY_DIR}/qrc_tutorialpictures.cpp)
add_custom_command(OUTPUT ${KV_TUTORIAL_PICTURES_CPP}
                   COMMAND Qt5::rcc --name tutorialpictures -o ${KV_TUTORIAL_PICTURES_CPP} ${KV_TUTORIAL_PICTURES_DIR}/tutorialpictures.qrc
                   DEPENDS ${_kv_tutorial_outputs} ${KV_TUTORIAL_PICTURES_DIR}/tutorialpictures.qrc
                   WORKING_DIRECTORY ${KV_TUTORIAL_PICTURES_DIR}
                   COMMENT "Compiling the guided tour's pictures")
set_source_files_properties(${KV_TUTORIAL_PICTURES_CPP} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
