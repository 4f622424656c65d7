// Qt Quick Test main: the tests of QUICK_TEST_SOURCE_DIR with the program's QML set-up.
// Fails when a test fails or when an unexpected warning reached the set-up's handler.
#include "KvQmlTestSetup.h"

#include <QtQuickTest/quicktest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    KvQmlTestSetup setup;
    const int failures = quick_test_main_with_setup(argc, argv, KV_QML_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
    const int unexpected = KvQmlTestSetup::unexpectedMessages();
    if (unexpected > 0)
        std::fprintf(stderr, "KVQMLTEST UNEXPECTED: %d unexpected warnings\n", unexpected);
    return failures + unexpected;
}
