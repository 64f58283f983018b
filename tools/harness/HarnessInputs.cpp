#include "HarnessInputs.h"

#include <QIODevice>

PcmStreamInput::PcmStreamInput(QIODevice* p_source, const QAudioFormat& p_format, double p_offset,
                               QObject* p_parent)
    : AbstractAudioInput(p_parent), m_source(p_source), m_format(p_format), m_offset(p_offset),
      m_periodBytes(p_format.sampleRate() * p_format.sampleSize() / 8)
{
}

void PcmStreamInput::start()
{
    m_reading = true;
    QMetaObject::invokeMethod(this, &PcmStreamInput::readNext, Qt::QueuedConnection);
}

void PcmStreamInput::stop()
{
    m_reading = false;
}

void PcmStreamInput::readNext()
{
    if (!m_reading)
        return;
    // Waits until a whole second has arrived; less only at the end of the input. A pipe gives
    // what it holds at each read.
    QByteArray bytes;
    while (bytes.size() < m_periodBytes) {
        const QByteArray part = m_source->read(m_periodBytes - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    if (!bytes.isEmpty())
        convertSamples(bytes);
    if (bytes.size() < m_periodBytes) {
        m_reading = false;
        emit finished();
        return;
    }
    emit blockRead();
}
