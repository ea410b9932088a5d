// The track that carries each object of the geometry: the first row of the track table with the object's ID.

#include <gtest/gtest.h>

#include "engine/object_track_indices.h"
#include "support/analysed_file.h"
#include "support/fixtures.h"

namespace quillon
{
namespace
{
TrackRow row(int index, TrackKind kind, const char* objectId)
{
    TrackRow r;
    r.index = index;
    r.kind = kind;
    r.objectId = objectId;
    return r;
}

ObjectTrack object(const char* id)
{
    ObjectTrack track;
    track.id = id;
    track.name = id;
    return track;
}

TEST(ObjectTrackIndices, FirstTrackOfEveryObjectOrNone)
{
    AudioAnalysis analysis;
    analysis.tracks = {row(0, TrackKind::speaker, "AO_1001"), row(1, TrackKind::object, "AO_1002"),
                       row(2, TrackKind::object, ""), row(3, TrackKind::object, "AO_1003"),
                       row(4, TrackKind::object, "AO_1002")};
    SpatialAnalysis spatial;
    // A stereo object gives two object tracks of one ID; an object without audio has no track.
    spatial.objects = {object("AO_1003"), object("AO_1002"), object("AO_1002"), object("AO_1009")};
    EXPECT_EQ(objectTrackIndices(analysis, spatial), (std::vector<int>{3, 1, 1, -1}));

    EXPECT_TRUE(objectTrackIndices(AudioAnalysis(), SpatialAnalysis()).empty());
    EXPECT_EQ(objectTrackIndices(AudioAnalysis(), spatial), (std::vector<int>{-1, -1, -1, -1}));
}

TEST(ObjectTrackIndices, ObjectsOfTheEarFileOnTheirTracks)
{
    const std::string path = testing::fixturePath("adm-wav/ear/test_bwf.wav").string();
    QUILLON_REQUIRE_FIXTURE(path);
    const testing::AnalysedFile file = testing::analyseFile(path);
    ASSERT_TRUE(file.analysis.ok);
    ASSERT_NE(file.spatial, nullptr);
    // Its chna puts the objects AO_1001 and AO_1002 on tracks 1 and 2.
    EXPECT_EQ(objectTrackIndices(file.analysis, *file.spatial), (std::vector<int>{0, 1}));
}
} // namespace
} // namespace quillon
