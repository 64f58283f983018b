#include "ProcessingResults.h"

void registerProcessingMetaTypes()
{
    qRegisterMetaType<ProcessingResults>("ProcessingResults");
    qRegisterMetaType<QVector<double>>("QVector<double>");
}
