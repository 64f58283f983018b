#pragma once

#include <QList>
#include <QVector>

namespace SignalProcessingToolbox {

// One second-order section of a weighting cascade, with its own running state.
struct BiquadSection
{
    double a0 = 1.0; // scales the numerator sum; 1 in every built-in table
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double x1 = 0.0; // last input
    double x2 = 0.0; // second-last input
    double y1 = 0.0; // last output
    double y2 = 0.0; // second-last output
};

// A- or C-weighting as a fixed cascade of second-order sections. The state runs on from call to
// call, so consecutive blocks are filtered as one continuous signal. Tables exist for 44100, 48000
// and 96000 Hz; at any other rate the filter is empty and passes samples through unchanged.
// Used by one processing module on its worker thread only.
class weightingFilter
{
public:
    enum Weighting
    {
        AWeighting = 0,
        CWeighting = 1
    };

    // Removes every section: the filter passes samples through.
    void clear();
    // Appends a section with zero state: y = a0*(b0*x + b1*x1 + b2*x2) - a1*y1 - a2*y2.
    void addSection(double p_b0, double p_b1, double p_b2, double p_a0, double p_a1, double p_a2);
    // Rebuilds the cascade for the rate (Hz) and weighting (0 = A, 1 = C), from zero state. An
    // unknown rate or weighting leaves the filter empty.
    void setup(int p_sampleRate, int p_weighting);
    // Filters the first n samples and returns them, n being p_count when 2 <= p_count <= size and
    // the whole vector otherwise.
    QVector<double> process(QVector<double> p_samples, int p_count);
    // Filters samples 0 to p_count - 1 of p_input through p_first into p_firstOutput and through
    // p_second into p_secondOutput, in one pass: the two cascades' feedback loops run side by side.
    // The bits and the states afterwards are those of process with a count of p_count on each
    // (for p_count >= 2; here 1 filters exactly one sample). The outputs must not overlap the input.
    static void processPair(weightingFilter& p_first, weightingFilter& p_second, const double* p_input,
                            int p_count, double* p_firstOutput, double* p_secondOutput);

    int sectionCount() const { return m_sections.size(); }

private:
    // Filters p_count samples in place, section after section.
    void runSections(double* p_samples, int p_count);

    QList<BiquadSection> m_sections; // applied in list order
};

} // namespace SignalProcessingToolbox
