# The Qt Quick Test binary of the QML layer's tests (module framework, local store, analytics):
# the program's QML types, root context and resources, plus "testSupport". One CTest entry per
# test file; each file fails on an unexpected warning itself.
include_guard(GLOBAL)
find_package(Qt5 5.15 REQUIRED COMPONENTS QuickTest Test Sql Widgets Network)

set(_kvs ${CMAKE_CURRENT_LIST_DIR})
add_executable(kvqml_test ${_kvs}/QmlTestMain.cpp ${_kvs}/QmlTestSupport.cpp ${_kvs}/QmlTestSupport.h
                          ${_kvs}/ModalDialogGuard.cpp ${_kvs}/ModalDialogGuard.h
                          ${_kvs}/HangWatchdog.cpp ${_kvs}/HangWatchdog.h)
target_include_directories(kvqml_test PRIVATE ${_kvs} ${PROJECT_SOURCE_DIR}/tests/common)
target_link_libraries(kvqml_test PRIVATE kvapp kvqml Qt5::QuickTest Qt5::Test Qt5::Sql Qt5::Widgets Qt5::Network)
target_compile_definitions(kvqml_test PRIVATE QUICK_TEST_SOURCE_DIR="${_kvs}/.." KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# kv_add_qml_file_test(name FILE file.qml [ENV ...] [WRAP command...]): one QML test file.
function(kv_add_qml_file_test name)
  cmake_parse_arguments(T "" "FILE" "ENV;WRAP" ${ARGN})
  # No session bus unless the test brings its own: nothing may start a keyring prompt.
  set(env "QT_QPA_PLATFORM=xcb" "LIBGL_ALWAYS_SOFTWARE=1" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kv-no-bus")
  add_test(NAME ${name} COMMAND ${T_WRAP} $<TARGET_FILE:kvqml_test> -input ${CMAKE_CURRENT_SOURCE_DIR}/${T_FILE})
  # Their windows take the X server's focus as they map: kept apart from tests that need it.
  # Marks in the log: a modal file dialog that no test asked for was cancelled; the GUI thread
  # stopped turning its event loop (the run is ended with the stacks of its threads).
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};${T_ENV}" LABELS qml TIMEOUT 1500
                       RESOURCE_LOCK x11_focus FAIL_REGULAR_EXPRESSION "KVQMLTEST UNEXPECTED|KVQMLTEST HANG")
endfunction()

# The window opens its sample image from AppData beside the program; the border screens read
# their textures from there too.
add_dependencies(kvqml_test kv_bordertextures)
add_custom_command(TARGET kvqml_test POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/images/example.jpg
                           $<TARGET_FILE_DIR:kvqml_test>/AppData/images/example.jpg
                   COMMAND ${CMAKE_COMMAND} -E create_symlink ${KV_BORDER_TEX_ROOT}
                           $<TARGET_FILE_DIR:kvqml_test>/AppData/borderTextures)
