/*
 * Sets up the base graph component and the frequency display. The base sends each wheel event to
 * one of two weakly held target components and paints plain white. FreqDisplay gives its three
 * axes their value ranges at construction, re-derives their pixel spans in resized(), and supplies
 * its grid lines through paintGrid. Pixel conversions match the component's size only after
 * resized() has run.
 */
#include "gui/GraphDisplay.h"

#include <cmath>

namespace qrel
{
GraphDisplay::GraphDisplay()
{
    setSize (600, 400);
    setOpaque (true);
}

GraphDisplay::~GraphDisplay() = default;

void GraphDisplay::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The dominant wheel direction picks the target; equal magnitudes go to the vertical target.
    auto* target = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? horizontalWheelTarget.get()
                                                                      : verticalWheelTarget.get();
    if (target != nullptr)
        target->mouseWheelMove (event.getEventRelativeTo (target), wheel);
}

void GraphDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void GraphDisplay::paintBackground (juce::Graphics& g)
{
    if (backgroundColour.getAlpha() != 0)
    {
        g.setColour (backgroundColour);
        g.fillAll();
    }
}

void GraphDisplay::paintGrid (juce::Graphics&) {}

//==============================================================================
FreqDisplay::FreqDisplay()
{
    setSize (400, 200);
    primaryLevelAxis.min = -40.0;
    primaryLevelAxis.max = 40.0;
    primaryLevelAxis.update();
    secondaryLevelAxis.min = -80.0;
    secondaryLevelAxis.max = 0.0;
    secondaryLevelAxis.update();
    frequencyAxis.min = 30.0;
    frequencyAxis.max = 21000.0;
    frequencyAxis.update();
    setOpaque (true);
    xAxis = &frequencyAxis;
    yAxis = &primaryLevelAxis;
}

FreqDisplay::~FreqDisplay() = default;

void FreqDisplay::paint (juce::Graphics& g)
{
    paintCached (g);
}

void FreqDisplay::resized()
{
    for (auto* axis : { &primaryLevelAxis, &secondaryLevelAxis })
    {
        // Level axes run from the bottom edge (height) up to 0, so a higher level gets a smaller
        // y.
        axis->pixelStart = (float) getHeight();
        axis->pixelEnd = 0.0f;
        axis->update();
    }
    frequencyAxis.pixelStart = 0.0f;
    frequencyAxis.pixelEnd = (float) getWidth();
    frequencyAxis.update();
}

void FreqDisplay::paintGrid (juce::Graphics& g)
{
    // The secondary axis adds only style 0 left-edge ticks; it is drawn before the primary axis so
    // that the primary's items come later in the lists.
    paintLevelGrid (g, secondaryLevelAxis, 0, false);
    paintLevelGrid (g, primaryLevelAxis, drawFullGridLines ? 10 : 1, drawFullGridLines);
    paintFrequencyGrid (g);
}
} // namespace qrel
