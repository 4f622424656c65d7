/*
 * Copies the effect's id at construction, 0 for null, so later comparisons never touch the effect
 * pointer.
 */
#include "ZelCmd.h"
#include "Zeleffect.h"

ZelCmd::ZelCmd(const Zeleffect *effect, const QString &tag, int kind)
    : m_effect(effect), m_effectId(effect ? effect->effectId() : 0), m_tag(tag), m_kind(kind)
{
}

ZelCmd::~ZelCmd() = default;
