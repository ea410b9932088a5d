/*
 * Checks that the shared bw64 fixtures contain a .wav file.
 */
#include "support/fixtures.h"

TEST(TestSupport, FindsSharedFixturesWhenPresent)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturesDir());
    EXPECT_FALSE(quillon::testing::fixtureFiles("bw64", ".wav").empty());
}
