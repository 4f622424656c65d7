/*
 * Passes calls from the user interface on to the one TImprocServer and relays its signals, keeping
 * no state itself. Constructing the object creates and sets up the engine server if there is none
 * yet.
 */
#include "TImpServer.h"
#include "TImprocServer.h"

TImpServer::TImpServer(QObject *parent) : QObject(parent)
{
    TImprocServer *server = TImprocServer::instance();
    connect(server, &TImprocServer::runningChanged, this, &TImpServer::runningChanged);
    connect(server, &TImprocServer::error, this, &TImpServer::error);
    connect(server, &TImprocServer::finished, this, &TImpServer::finished);
}

TImpServer::~TImpServer() = default;

bool TImpServer::running() const
{
    return TImprocServer::instance()->isRunning();
}

bool TImpServer::supportGL32C() const
{
    // Versions are major * 100 + minor * 10, so 3.2 is 320.
    return TImprocServer::instance()->glVersion() >= 320;
}

QString TImpServer::openGLInfo() const
{
    return TImprocServer::instance()->openGLInfo();
}

void TImpServer::cleanup()
{
    // instance() would build a whole server just to tear it down; here a missing server means
    // there is nothing to clean up.
    if (TImprocServer *server = TImprocServer::instanceIfExists())
        server->cleanup();
}

void TImpServer::start()
{
    TImprocServer::instance()->start();
}

void TImpServer::stop()
{
    TImprocServer::instance()->stop();
}

void TImpServer::cancelProc(bool bCurrentOnly)
{
    TImprocServer::instance()->cancelProc(bCurrentOnly);
}

void TImpServer::cancelProc()
{
    cancelProc(false);
}

void TImpServer::removeCmds(QString tag)
{
    TImprocServer::instance()->removeCmds(tag);
}

void TImpServer::cancelTagged(QString tag)
{
    TImprocServer::instance()->cancelTagged(tag);
}

void TImpServer::exit()
{
    TImprocServer::instance()->requestExit();
}
