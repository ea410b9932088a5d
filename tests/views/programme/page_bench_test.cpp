// The page bench itself: the records it builds from real files, and its pointer driver reaching the handlers of
// the deepest child under the pointer.

#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::PageTest;

namespace
{
class PageBench : public PageTest
{
};

TEST_F(PageBench, RecordsOfRealFilesAsTheEditorHoldsThem)
{
    struct Case
    {
        const char* file;
        bool hasMetadata;
    };
    for (const Case test :
         {Case{"adm-wav/ear/test_bwf.wav", true}, Case{"adm-wav/eps/channels_stereo_adm.wav", true},
          Case{"adm-wav/eps/jp_3_jump_position_interpolate.wav", true}, Case{"bw64/rect_24bit.wav", false}})
    {
        SCOPED_TRACE(test.file);
        // GTEST_SKIP returns from the whole test body, so the first absent file also ends the loop
        // and the cases after it are not run.
        if (!std::filesystem::exists(quillon::testing::fixturePath(test.file)))
            GTEST_SKIP() << "fixture not available: " << test.file;
        const auto& records = quillon::testing::pageRecords(test.file);
        // Comparing addresses rather than contents: a second request for the same file has to hand
        // back the very same object.
        EXPECT_EQ(&records, &quillon::testing::pageRecords(test.file)) << "built once";
        // Fatal, because the checks below dereference the analysis, even for a file without
        // metadata.
        ASSERT_NE(records.analysis, nullptr);
        EXPECT_EQ(records.adm.has_value(), test.hasMetadata);
        // A file without metadata still gets an analysis, but one that carries an error text; the
        // checks on document, tracks and duration apply only to the other files.
        if (!test.hasMetadata)
        {
            EXPECT_EQ(records.analysis->error, "no metadata");
            continue;
        }
        EXPECT_TRUE(records.analysis->ok) << records.analysis->error;
        EXPECT_NE(records.parsed.document, nullptr) << records.parsed.error;
        ASSERT_NE(records.spatial, nullptr);
        EXPECT_EQ(int(records.tracks.size()), records.analysis->channels);
        EXPECT_GT(records.analysis->durationSeconds, 0.0);
    }
}

TEST_F(PageBench, PointerReachesTheDeepestChildInItsOwnCoordinates)
{
    struct Recorder : juce::Component
    {
        std::vector<std::pair<std::string, juce::Point<float>>> events;
        void mouseDown(const juce::MouseEvent& e) override { events.emplace_back("down", e.position); }
        void mouseDrag(const juce::MouseEvent& e) override { events.emplace_back("drag", e.position); }
        void mouseUp(const juce::MouseEvent& e) override { events.emplace_back("up", e.position); }
        bool keyPressed(const juce::KeyPress& key) override
        {
            // Keys share the list with the pointer events, so their order is kept too; the key
            // code goes into the name and the position stays at the origin.
            events.emplace_back("key " + std::to_string(key.getKeyCode()), juce::Point<float>());
            return true;
        }
    };
    juce::Component root;
    Recorder child;
    root.addAndMakeVisible(child);
    // The offset differs in x and y, so root coordinates passed on unchanged, or with the axes
    // swapped, would fail the comparisons below.
    child.setBounds(50, 20, 100, 40);
    mount(root, 200, 100);

    quillon::testing::PointerDriver pointer(root);
    // Two steps from x = 60 to 100 put the drags at 80 and 100 in the root; less the child's
    // offset (50, 20) they arrive at (30, 10) and (50, 10).
    pointer.drag({60.0f, 30.0f}, {100.0f, 30.0f}, 2);
    // Fatal, since the lines below index four events: one down, two drags and one up at the last
    // drag's position.
    ASSERT_EQ(child.events.size(), 4u);
    EXPECT_EQ(child.events[0], std::make_pair(std::string("down"), juce::Point<float>(10.0f, 10.0f)));
    EXPECT_EQ(child.events[1], std::make_pair(std::string("drag"), juce::Point<float>(30.0f, 10.0f)));
    EXPECT_EQ(child.events[2], std::make_pair(std::string("drag"), juce::Point<float>(50.0f, 10.0f)));
    EXPECT_EQ(child.events[3], std::make_pair(std::string("up"), juce::Point<float>(50.0f, 10.0f)));
    EXPECT_TRUE(quillon::testing::pressKey(child, juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(child.events.back().first, "key " + std::to_string(juce::KeyPress::escapeKey));
}
} // namespace
