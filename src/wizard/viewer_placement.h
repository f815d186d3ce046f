#pragma once

// Where the source viewer opens: beside the wizard, so a picked rule is seen arriving in the wizard.

namespace tomewick {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const ScreenRect&) const = default;
};

struct SideBySide {
    ScreenRect wizard;  // where the wizard goes (moved only when neither side had room)
    ScreenRect viewer;
};

// The viewer `width` × `height` beside `wizard` within `screen` (frame rectangles): right of it when
// there is room, else left of it; when neither side has room the wizard moves so that both fit side by
// side; on a screen too small even for that the viewer takes the side with more room, over the wizard.
// Heights are cut to the screen; the viewer's top is the wizard's, moved up where it would leave the
// screen.
SideBySide placeBeside(const ScreenRect& wizard, const ScreenRect& screen, int width, int height,
                       int gap = 8);

}  // namespace tomewick
