#pragma once

#include <QMetaType>

// One frequency band: edges, exact centre and nominal frequency in Hz.
// nominal is -1 when the band has no entry in the nominal tables.
struct FrequencyBand
{
    double low = 0.0;
    double centre = 0.0;
    double high = 0.0;
    double nominal = -1.0;

    bool operator==(const FrequencyBand& p_other) const
    {
        return low == p_other.low && centre == p_other.centre && high == p_other.high &&
               nominal == p_other.nominal;
    }
    bool operator!=(const FrequencyBand& p_other) const { return !(*this == p_other); }
};

Q_DECLARE_TYPEINFO(FrequencyBand, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(FrequencyBand)
