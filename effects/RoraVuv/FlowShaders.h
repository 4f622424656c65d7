#pragma once

// The flow effect's shader bundle (":/fastflow.frag" and the others at the resource root).
class FlowShaders
{
public:
    static void registerBundle();
};
