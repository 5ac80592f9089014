#pragma once

#include "editor/ColourScheme.h"
#include "editor/LookNFeel.h"
#include "editor/SchemeColour.h"

#include <gtest/gtest.h>

// Installs the shared look-and-feel for a test, as the editor does, and
// removes it afterwards.
struct WithLookNFeel : ::testing::Test
{
    qrel::LookNFeel lnf;

    void SetUp() override { qrel::setDefaultLookAndFeel (&lnf); }
    void TearDown() override { qrel::setDefaultLookAndFeel (nullptr); }
};

// A component standing in for the editor that owns the colour scheme.
struct SchemeOwnerComponent : juce::Component, qrel::ColourSchemeOwner
{
    explicit SchemeOwnerComponent (const juce::File& folder = {}) : scheme (folder) {}

    juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallback) const override
    {
        return scheme.getColour (id, fallback);
    }

    ColourScheme scheme;
};
