/*
 * Registers the shader resource on the first call; later calls do nothing.
 */
#include "FlowShaders.h"

#include <QtGlobal>

static void initRoravuvResource()
{
    Q_INIT_RESOURCE(roravuv);
}

void FlowShaders::registerBundle()
{
    static const bool done = (initRoravuvResource(), true);
    Q_UNUSED(done);
}
