// kvMain with the main document named by KVTEST_MAIN_URL.
#include "KvMain.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const char *url = std::getenv("KVTEST_MAIN_URL");
    return kvMain(argc, argv, QString::fromLocal8Bit(url ? url : ""));
}
