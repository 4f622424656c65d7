# The start screen's tour picture, drawn at build time and compiled into a Qt resource at
# ":/resources/startup-tour.png"; included where the resource library is defined, which adds
# KV_STARTUP_PICTURES_CPP to its sources.

add_executable(kv_startuptourgen ${CMAKE_CURRENT_LIST_DIR}/StartupTourGen.cpp)
set_target_properties(kv_startuptourgen PROPERTIES AUTOMOC OFF)
target_link_libraries(kv_startuptourgen PRIVATE Qt5::Gui)

set(KV_STARTUP_PICTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/startup-pictures)
file(CONFIGURE OUTPUT ${KV_STARTUP_PICTURES_DIR}/startuppictures.qrc CONTENT
     "<RCC>\n  <qresource prefix=\"/\">\n    <file>resources/startup-tour.png</file>\n  </qresource>\n</RCC>\n")
add_custom_command(OUTPUT ${KV_STARTUP_PICTURES_DIR}/resources/startup-tour.png
                   COMMAND kv_startuptourgen ${KV_STARTUP_PICTURES_DIR}
                   DEPENDS kv_startuptourgen
                   COMMENT "Drawing the start screen's tour picture")
set(KV_STARTUP_PICTURES_CPP ${CMAKE_CURRENT_BINARY_DIR}/qrc_startuppictures.cpp)
add_custom_command(OUTPUT ${KV_STARTUP_PICTURES_CPP}
                   COMMAND Qt5::rcc --name startuppictures -o ${KV_STARTUP_PICTURES_CPP} ${KV_STARTUP_PICTURES_DIR}/startuppictures.qrc
                   DEPENDS ${KV_STARTUP_PICTURES_DIR}/resources/startup-tour.png ${KV_STARTUP_PICTURES_DIR}/startuppictures.qrc
                   WORKING_DIRECTORY ${KV_STARTUP_PICTURES_DIR}
                   COMMENT "Compiling the start screen's pictures")
set_source_files_properties(${KV_STARTUP_PICTURES_CPP} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
