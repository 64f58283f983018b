#include "ProcessingResults.h"

#include "processing/MusicCorrectionResults.h"
#include "processing/MusicLevelResults.h"

void registerProcessingMetaTypes()
{
    qRegisterMetaType<ProcessingResults>("ProcessingResults");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    // The level module's results reach their receivers directly, but are registered too so that
    // they can be held in a QVariant (signal spies, queued connections of later users).
    qRegisterMetaType<MusicLevelResults>("MusicLevelResults");
    qRegisterMetaType<MusicCorrectionResults>("MusicCorrectionResults");
}
