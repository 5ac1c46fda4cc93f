/*
 * Paints the console button look in layers, back to front. First come a dark rounded well, the
 * face's drop shadow and its vertical gradient. Next come a top shade when pressed, a gloss in
 * both states, an accent glow when on, then light and dark edge lines and an outline. Two FaceLook
 * records hold the colours, alphas and shadow offset for the raised and pressed states, and `on`
 * picks between them. Each clipped layer runs in its own saved graphics state, so the clip ends
 * with that layer and later layers draw unclipped.
 */
#include "editor/widgets/controls/RecessedButton.h"

#include "editor/look/GradientFill.h"

#include <algorithm>

namespace
{
const juce::Colour wellColour { 0xff090a0c };
const juce::Colour faceOutlineOff { 0xff080a0d };
const juce::Colour faceBottom { 0xff111318 };

// One state's face look: the top and middle gradient stops (the bottom stop is shared), the alphas
// for the drop shadow, top gloss and edge highlight, and how far below the face its shadow is
// drawn.
struct FaceLook
{
    juce::Colour top, middle;
    juce::uint8 shadowAlpha, glossAlpha, highlightAlpha;
    float shadowDrop;
};

const FaceLook raisedFace { juce::Colour (0xff44484f), juce::Colour (0xff2c3037), 148, 38, 66, 2.4f };
const FaceLook pressedFace { juce::Colour (0xff2b2f35), juce::Colour (0xff202329), 71, 15, 13, 0.5f };

juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// A linear gradient running straight down at a single x, so the colour changes only with y.
juce::ColourGradient verticalGradient (juce::Colour from, float fromY, juce::Colour to, float toY, float x)
{
    return { from, x, fromY, to, x, toY, false };
}

// Paints one layer clipped to the face's rounded outline, in its own saved graphics state.
template <typename PaintLayer>
void paintClippedToFace (juce::Graphics& g, juce::Rectangle<float> face, float corner, PaintLayer&& paintLayer)
{
    // The clip is restored when this goes out of scope, so clipping to the face lasts only for
    // this layer.
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path outline;
    outline.addRoundedRectangle (face, corner);
    g.reduceClipRegion (outline);
    paintLayer();
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // The corner radius is a fifth of the height, capped at 3.4 px: a 10 px well gets 2 px and a
    // 30 px well gets 3.4 px. The shading lines start and end one radius in from each side, so
    // they stay inside the rounded corners.
    const auto r = std::min (bounds.getHeight() * 0.2f, 3.4f);
    const auto left = bounds.getX() + r, right = bounds.getRight() - r;

    g.setColour (wellColour);
    g.fillRoundedRectangle (bounds, r);

    g.setColour (black (153)); // inner shadow under the top edge
    g.drawLine (left, bounds.getY() + 0.7f, right, bounds.getY() + 0.7f, 1.3f);

    g.setColour (white (13)); // lip along the bottom edge
    g.drawLine (left, bounds.getBottom() - 0.7f, right, bounds.getBottom() - 0.7f, 1.0f);
}

void drawFaceLayers (juce::Graphics& g, juce::Rectangle<float> face, float fr, bool on, const FaceLook& look,
                     juce::Colour accent)
{
    // Only when pressed: a black shade fades out 62% of the way down the face, darkening the top
    // of the sunken face.
    if (on)
    {
        paintClippedToFace (g, face, fr,
                            [&]
                            {
            applyGradientFill (g, verticalGradient (black (128), face.getY(), juce::Colours::transparentBlack,
                                                    face.getY() + face.getHeight() * 0.62f, face.getCentreX()));
            g.fillRect (face);
        });
    }

    paintClippedToFace (g, face, fr,
                        [&]
                        {
        // The gloss covers the upper 52% of the face.
        const auto glossHeight = std::max (face.getHeight() * 0.52f, 0.0f);
        applyGradientFill (g, verticalGradient (white (look.glossAlpha), face.getY(), juce::Colours::transparentWhite,
                                                face.getY() + glossHeight, face.getCentreX()));
        // The gloss is inset by 0.4 of the corner radius on each side, 0.8 in all. Its width is
        // kept non-negative for faces narrower than that inset.
        g.fillRoundedRectangle (face.getX() + fr * 0.4f, face.getY(), std::max (face.getWidth() - fr * 0.8f, 0.0f),
                                glossHeight, fr * 0.6f);
    });

    if (on)
    {
        paintClippedToFace (g, face, fr,
                            [&]
                            {
            const auto centre = face.getCentre();
            // The radial glow reaches 0.85 of the face's longer side from its centre. It has a
            // weaker stop at 0.55 and fades to nothing at the edge, and the clip cuts it to the
            // face.
            const auto radius = std::max (face.getWidth(), face.getHeight()) * 0.85f;
            juce::ColourGradient glow (accent.withAlpha ((juce::uint8) 148), centre, accent.withAlpha ((juce::uint8) 0),
                                       centre.translated (radius, 0.0f), true);
            glow.addColour (0.55, accent.withAlpha ((juce::uint8) 51));
            applyGradientFill (g, glow);
            g.fillRoundedRectangle (face, fr);
        });
    }
}

void drawFaceEdges (juce::Graphics& g, juce::Rectangle<float> face, float fr, const FaceLook& look)
{
    // Light lines run along the top and left and dark lines along the bottom and right, 0.9 px
    // inside the face and one corner radius short of each end, as if lit from the upper left.
    g.setColour (white (look.highlightAlpha));
    g.drawLine (face.getX() + fr, face.getY() + 0.9f, face.getRight() - fr, face.getY() + 0.9f, 1.2f);
    g.drawLine (face.getX() + 0.9f, face.getY() + fr, face.getX() + 0.9f, face.getBottom() - fr, 1.0f);

    g.setColour (black (153));
    g.drawLine (face.getX() + fr, face.getBottom() - 0.9f, face.getRight() - fr, face.getBottom() - 0.9f, 1.2f);
    g.drawLine (face.getRight() - 0.9f, face.getY() + fr, face.getRight() - 0.9f, face.getBottom() - fr, 1.0f);
}
} // namespace

juce::Rectangle<float> drawRecessedButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool on,
                                           juce::Colour accent)
{
    drawWell (g, bounds);

    const auto& look = on ? pressedFace : raisedFace;
    // Example: 20 px high bounds give an inset of 2.2 px, a face 15.6 px high and a corner radius
    // of about 2.5 px. The 1.6 px minimum inset keeps a rim of the well visible on short buttons.
    const auto inset = std::max (bounds.getHeight() * 0.11f, 1.6f);
    auto face = juce::Rectangle<float> (bounds.getX() + inset, bounds.getY() + inset,
                                        std::max (bounds.getWidth() - 2.0f * inset, 0.0f),
                                        std::max (bounds.getHeight() - 2.0f * inset, 0.0f));
    const auto fr = std::min (face.getHeight() * 0.16f, 2.6f);

    if (on)
        face.translate (0.0f, 1.7f); // the pressed face sinks into the well

    g.setColour (black (look.shadowAlpha));
    // The shadow is the face shape drawn lower by the look's shadowDrop: 2.4 px when raised and
    // 0.5 px when pressed.
    g.fillRoundedRectangle (face.translated (0.0f, look.shadowDrop), fr);

    // The face runs top to bottom from the look's top colour, through its middle colour at 46%, to
    // the shared bottom colour.
    juce::ColourGradient faceFill (look.top, face.getCentreX(), face.getY(), faceBottom, face.getCentreX(),
                                   face.getBottom(), false);
    faceFill.addColour (0.46, look.middle);
    applyGradientFill (g, faceFill);
    g.fillRoundedRectangle (face, fr);

    drawFaceLayers (g, face, fr, on, look, accent);
    drawFaceEdges (g, face, fr, look);

    // When on, the outline takes the accent at high alpha, which marks the lit face's edge. When
    // off, it uses a near-black outline.
    g.setColour (on ? accent.withAlpha ((juce::uint8) 199) : faceOutlineOff);
    g.drawRoundedRectangle (face, fr, 1.0f);

    return face;
}
