#pragma once

#include <QObject>

// Enumerations of the cloud store client, as QML sees them ("Enginio.NoError", ...).
class Enginio : public QObject
{
    Q_OBJECT
public:
    enum ErrorType { NoError, NetworkError, BackendError };
    Q_ENUM(ErrorType)
    enum Operation { ObjectOperation, UsergroupOperation, UsergroupMembersOperation };
    Q_ENUM(Operation)
    enum AuthenticationState { NotAuthenticated, Authenticating, Authenticated, AuthenticationFailure };
    Q_ENUM(AuthenticationState)

    using QObject::QObject;
};
