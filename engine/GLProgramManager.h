#pragma once

#include <QMap>
#include <QString>

class GLProgram;

// Files GLProgram objects by name; never owns or deletes them.
class GLProgramManager
{
public:
    GLProgramManager();
    virtual ~GLProgramManager();

    void add(GLProgram *program);
    GLProgram *get(const QString &name);

private:
    QMap<QString, GLProgram *> m_programs;
};
