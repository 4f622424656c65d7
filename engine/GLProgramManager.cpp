/*
 * Maps names to program pointers; adding a second program of the same name replaces the first
 * entry.
 */
#include "GLProgramManager.h"
#include "GLProgram.h"

GLProgramManager::GLProgramManager() = default;

GLProgramManager::~GLProgramManager()
{
    m_programs.clear();
}

void GLProgramManager::add(GLProgram *program)
{
    m_programs.insert(program->name(), program);
}

GLProgram *GLProgramManager::get(const QString &name)
{
    // An unknown name gives null, and operator[] also stores a null entry for it.
    return m_programs[name];
}
