/*
 * Change-checked setters for the login credentials: writing an equal value emits nothing, so
 * bindings do not retrigger.
 */
#include "EnginioOAuth2Authentication.h"

void EnginioOAuth2Authentication::setUser(const QString &user)
{
    if (user == m_user)
        return;
    m_user = user;
    emit userChanged();
}

void EnginioOAuth2Authentication::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
}
