/*
 * Collapses each band-level vector of a calibration to its energetic sum, then takes each
 * weighting's total correction as the room total minus the console total.
 */
#include "MusicCorrectionResults.h"

#include "dsp/SignalProcessingToolbox.h"

void MusicCorrectionResults::computeTotals()
{
    using SignalProcessingToolbox::energeticSum;
    dBMaxConsoleTotal = energeticSum(dBMaxConsole);
    dBAMaxConsoleTotal = energeticSum(dBAMaxConsole);
    dBCMaxConsoleTotal = energeticSum(dBCMaxConsole);
    dBMaxRoomTotal = energeticSum(dBMaxRoom);
    dBAMaxRoomTotal = energeticSum(dBAMaxRoom);
    dBCMaxRoomTotal = energeticSum(dBCMaxRoom);
    // This is a difference of the two sums, not an energetic sum of the per-band corrections, so
    // it must follow both totals above.
    dBCorrectionTotal = dBMaxRoomTotal - dBMaxConsoleTotal;
    dBACorrectionTotal = dBAMaxRoomTotal - dBAMaxConsoleTotal;
    dBCCorrectionTotal = dBCMaxRoomTotal - dBCMaxConsoleTotal;
}
