// Draws the marks the editor embeds. As white shapes on transparent pixels (painted as alpha masks in one colour):
// the maker's logo of the logo strip (487 x 160), the maker's upright logo of the About card (300 x 400) and the
// product's logotype (1200 x 116). In their own colours: the product logo of the welcome page (1200 x 1103), once
// for dark and once for light backgrounds. Run once when the marks change; the PNGs are kept in resources/.
//
//     cmake --build build --target quillon_wordmarks && build/quillon_wordmarks resources

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <utility>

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

/** Clears the image's pixels whose centres lie inside the path (a filled colour with no alpha changes nothing). */
void clearInside(juce::Image& image, const juce::Path& path)
{
    const juce::Rectangle<int> area = path.getBounds().getSmallestIntegerContainer().getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (path.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                image.setPixelAt(x, y, juce::Colours::transparentBlack);
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

/** The maker's quill nib (two arcs meeting at a point, its breather hole and slit) in the 160 x 160 box at the
    origin, mapped into the given box. */
void fillNib(juce::Image& image, juce::Rectangle<float> box)
{
    const juce::AffineTransform toBox = juce::AffineTransform::scale(box.getWidth() / 160.0f, box.getHeight() / 160.0f)
                                            .translated(box.getX(), box.getY());
    juce::Path nib;
    nib.startNewSubPath(80.0f, 20.0f);
    nib.cubicTo(130.0f, 55.0f, 125.0f, 105.0f, 80.0f, 140.0f);
    nib.cubicTo(35.0f, 105.0f, 30.0f, 55.0f, 80.0f, 20.0f);
    nib.closeSubPath();
    nib.addEllipse(72.0f, 70.0f, 16.0f, 16.0f);
    nib.setUsingNonZeroWinding(false);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.fillPath(nib, toBox);
    }
    juce::Path slit;
    slit.addRectangle(78.0f, 86.0f, 4.0f, 54.0f);
    slit.applyTransform(toBox);
    clearInside(image, slit);
}

juce::Image makerLogo()
{
    juce::Image image(juce::Image::ARGB, 487, 160, true);
    fillNib(image, {0.0f, 0.0f, 160.0f, 160.0f});
    juce::Graphics g(image);

    g.setColour(juce::Colours::white);
    juce::Font bold(juce::Font::getDefaultSansSerifFontName(), 80.0f, juce::Font::bold);
    drawFitted(g, "BRENNICK", bold.withExtraKerningFactor(0.06f), {150.0f, 38.0f, 320.0f, 56.0f});
    juce::Font light(juce::Font::getDefaultSansSerifFontName(), 40.0f, juce::Font::plain);
    drawFitted(g, "AUDIO TOOLS", light.withExtraKerningFactor(0.35f), {152.0f, 108.0f, 316.0f, 18.0f});
    return image;
}

juce::Image makerLogoUpright()
{
    juce::Image image(juce::Image::ARGB, 300, 400, true);
    fillNib(image, {40.0f, 6.0f, 220.0f, 220.0f});
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    juce::Font bold(juce::Font::getDefaultSansSerifFontName(), 80.0f, juce::Font::bold);
    drawFitted(g, "BRENNICK", bold.withExtraKerningFactor(0.06f), {18.0f, 262.0f, 264.0f, 50.0f});
    juce::Font light(juce::Font::getDefaultSansSerifFontName(), 40.0f, juce::Font::plain);
    drawFitted(g, "AUDIO TOOLS", light.withExtraKerningFactor(0.35f), {30.0f, 338.0f, 240.0f, 22.0f});
    return image;
}

/** The product logo: a quill over the rings of a sound field in a violet ring, the name below. `mark` colours
    the quill's vane and the rings, `deep` the shaft and the ring's far side, `lettering` the name. */
juce::Image productLogo(juce::Colour mark, juce::Colour deep, juce::Colour lettering)
{
    juce::Image image(juce::Image::ARGB, 1200, 1103, true);
    juce::Graphics g(image);
    const juce::Point<float> centre(600.0f, 420.0f);

    // The ring, shaded from the mark's colour to its deep colour.
    juce::Path ring;
    ring.addEllipse(centre.x - 360.0f, centre.y - 360.0f, 720.0f, 720.0f);
    ring.addEllipse(centre.x - 322.0f, centre.y - 322.0f, 644.0f, 644.0f);
    ring.setUsingNonZeroWinding(false);
    g.setGradientFill(juce::ColourGradient(mark, centre.x - 300.0f, centre.y - 300.0f, deep, centre.x + 300.0f,
                                           centre.y + 300.0f, false));
    g.fillPath(ring);

    // The sound field: three arcs spreading from the nib's point below the vane.
    const juce::Point<float> point(440.0f, 640.0f);
    for (int index = 0; index < 3; ++index)
    {
        const float radius = 130.0f + 60.0f * static_cast<float>(index);
        juce::Path arc;
        arc.addCentredArc(point.x, point.y, radius, radius, 0.0f, 1.25f, 1.9f, true);
        g.setColour(mark.withAlpha(0.85f - 0.22f * static_cast<float>(index)));
        g.strokePath(arc, juce::PathStrokeType(18.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The quill: a vane curving up and to the right from the nib, notched on its lower edge, with its shaft.
    juce::Path vane;
    vane.startNewSubPath(470.0f, 600.0f);
    vane.cubicTo(470.0f, 420.0f, 600.0f, 220.0f, 830.0f, 120.0f);
    vane.cubicTo(800.0f, 330.0f, 690.0f, 520.0f, 510.0f, 630.0f);
    vane.closeSubPath();
    g.setColour(mark);
    g.fillPath(vane);
    for (const auto& [x, y] : {std::pair{700.0f, 420.0f}, std::pair{640.0f, 500.0f}})
    {
        juce::Path notch;
        notch.addTriangle(x, y, x + 60.0f, y - 10.0f, x + 40.0f, y + 30.0f);
        clearInside(image, notch);
    }
    juce::Path shaft;
    shaft.startNewSubPath(430.0f, 690.0f);
    shaft.quadraticTo(560.0f, 420.0f, 830.0f, 120.0f);
    g.setColour(deep);
    g.strokePath(shaft, juce::PathStrokeType(12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::Path nib;
    nib.addTriangle(404.0f, 744.0f, 422.0f, 686.0f, 438.0f, 694.0f);
    g.fillPath(nib);

    g.setColour(lettering);
    juce::Font bold(juce::Font::getDefaultSansSerifFontName(), 160.0f, juce::Font::bold);
    drawFitted(g, "QUILLON", bold.withExtraKerningFactor(0.14f), {150.0f, 850.0f, 900.0f, 130.0f});
    juce::Font light(juce::Font::getDefaultSansSerifFontName(), 60.0f, juce::Font::plain);
    g.setColour(mark);
    drawFitted(g, "IMMERSIVE AUDIO QC", light.withExtraKerningFactor(0.3f), {250.0f, 1020.0f, 700.0f, 44.0f});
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
    const juce::Image darkLogo =
        productLogo(juce::Colour(0xFF9A8CFF), juce::Colour(0xFF35C8E6), juce::Colour(0xFFE8EBF2));
    const juce::Image lightLogo =
        productLogo(juce::Colour(0xFF6F5CF5), juce::Colour(0xFF0A84A6), juce::Colour(0xFF0F1D2C));
    const bool ok = writePng(makerLogo(), folder.getChildFile("maker_logo.png")) &&
                    writePng(makerLogoUpright(), folder.getChildFile("maker_logo_upright.png")) &&
                    writePng(productLogotype(), folder.getChildFile("product_logotype.png")) &&
                    writePng(darkLogo, folder.getChildFile("quillonlogoviolet1200px.png")) &&
                    writePng(lightLogo, folder.getChildFile("quillonlogovioletfondclair1200px.png"));
    if (!ok)
        std::cerr << "cannot write the wordmarks into " << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
