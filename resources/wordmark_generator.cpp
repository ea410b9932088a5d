// Draws the two wordmarks the editor embeds, as white shapes on transparent pixels (the editor paints them as
// alpha masks in the theme's text colour): the maker's logo (487 x 160) and the product's logotype
// (1200 x 116). Run once when the marks change; the PNGs are kept in resources/.
//
//     cmake --build build --target quillon_wordmarks && build/quillon_wordmarks resources

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
/** Text in the font fitted to the box (the whole width at most, the box's height for the capitals). */
void drawFitted(juce::Graphics& g, const juce::String& text, juce::Font font, juce::Rectangle<float> box)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    g.fillPath(path, path.getTransformToScaleToFit(box, true, juce::Justification::centred));
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

juce::Image makerLogo()
{
    juce::Image image(juce::Image::ARGB, 487, 160, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    // A quill nib: two arcs meeting at a point, with its slit.
    juce::Path nib;
    nib.startNewSubPath(80.0f, 20.0f);
    nib.cubicTo(130.0f, 55.0f, 125.0f, 105.0f, 80.0f, 140.0f);
    nib.cubicTo(35.0f, 105.0f, 30.0f, 55.0f, 80.0f, 20.0f);
    nib.closeSubPath();
    nib.addEllipse(72.0f, 70.0f, 16.0f, 16.0f);
    nib.setUsingNonZeroWinding(false);
    g.fillPath(nib);
    g.setColour(juce::Colours::transparentBlack);
    g.fillRect(78.0f, 86.0f, 4.0f, 54.0f);

    g.setColour(juce::Colours::white);
    juce::Font bold(juce::Font::getDefaultSansSerifFontName(), 80.0f, juce::Font::bold);
    drawFitted(g, "BRENNICK", bold.withExtraKerningFactor(0.06f), {150.0f, 38.0f, 320.0f, 56.0f});
    juce::Font light(juce::Font::getDefaultSansSerifFontName(), 40.0f, juce::Font::plain);
    drawFitted(g, "AUDIO TOOLS", light.withExtraKerningFactor(0.35f), {152.0f, 108.0f, 316.0f, 18.0f});
    return image;
}

juce::Image productLogotype()
{
    juce::Image image(juce::Image::ARGB, 1200, 116, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    juce::Font bold(juce::Font::getDefaultSansSerifFontName(), 160.0f, juce::Font::bold);
    drawFitted(g, "QUILLON", bold.withExtraKerningFactor(0.14f), {4.0f, 4.0f, 1192.0f, 108.0f});
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quillon_wordmarks <resources folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const bool ok = writePng(makerLogo(), folder.getChildFile("maker_logo.png")) &&
                    writePng(productLogotype(), folder.getChildFile("product_logotype.png"));
    if (!ok)
        std::cerr << "cannot write the wordmarks into " << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
