#include "wizard/viewer_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tomewick {
namespace {

struct PlacementCase {
    std::string label;
    ScreenRect wizard;
    ScreenRect screen;
    SideBySide expected;
};

TEST(ViewerPlacement, BesideTheWizardWhereTheScreenHasRoom) {
    const ScreenRect wide{0, 0, 1920, 1080};
    const std::vector<PlacementCase> cases = {
        {"room on the right", {100, 100, 580, 370}, wide, {{100, 100, 580, 370}, {688, 100, 750, 600}}},
        {"room on the left only", {1300, 100, 580, 370}, wide, {{1300, 100, 580, 370}, {542, 100, 750, 600}}},
        // 1600 wide with the wizard in the middle: neither side takes 750, the pair is centred.
        {"wizard moves aside",
         {510, 315, 580, 370},
         {0, 0, 1600, 1000},
         {{131, 315, 580, 370}, {719, 315, 750, 600}}},
        {"low wizard: the viewer stays on the screen",
         {100, 700, 580, 370},
         wide,
         {{100, 700, 580, 370}, {688, 480, 750, 600}}},
        {"screen too small: the side with more room",
         {300, 0, 580, 370},
         {0, 0, 1024, 768},
         {{300, 0, 580, 370}, {0, 0, 750, 600}}},
        {"screen too small, more room on the right",
         {100, 0, 580, 370},
         {0, 0, 1024, 768},
         {{100, 0, 580, 370}, {274, 0, 750, 600}}},
        {"screen origin not at zero",
         {2000, 50, 580, 370},
         {1920, 0, 1920, 1080},
         {{2000, 50, 580, 370}, {2588, 50, 750, 600}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.label);
        const SideBySide got = placeBeside(c.wizard, c.screen, 750, 600);
        EXPECT_EQ(got.wizard, c.expected.wizard);
        EXPECT_EQ(got.viewer, c.expected.viewer);
    }
}

}  // namespace
}  // namespace tomewick
