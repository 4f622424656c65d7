/*
 * Replaces the held image and signals only what differs. copy and clean both go through setOutput,
 * which ignores an image with the uid already held.
 */
#include "ZelImage.h"

ZelImage::ZelImage(QObject *parent) : QObject(parent) {}

ZelImage::~ZelImage() = default;

void ZelImage::_clean() {}

void ZelImage::copy(ESTImage im)
{
    setOutput(im);
}

void ZelImage::clean()
{
    _clean();
    setOutput(ESTImage());
    emit cleaned();
}

void ZelImage::setOutput(ESTImage im)
{
    if (im.uid() == m_output.uid())
        return;
    // The old values must be read before the assignment, or the comparisons below would find no
    // change.
    const QSize oldSize = m_output.size();
    const int oldDec = m_output.dec();
    const QPoint oldOffset = m_output.offset();
    m_output = im;
    emit outputChanged(m_output);
    if (m_output.size() != oldSize)
        emit sizeChanged(m_output.size());
    if (m_output.dec() != oldDec)
        emit decChanged(m_output.dec());
    if (m_output.offset() != oldOffset)
        emit offsetChanged(m_output.offset());
}

// Announces the held image again, which setOutput would skip because the uid is the same.
void ZelImage::emitOutputChanged()
{
    emit outputChanged(m_output);
}
