#include "wizard/viewer_placement.h"

#include <algorithm>

namespace tomewick {

SideBySide placeBeside(const ScreenRect& wizard, const ScreenRect& screen, int width, int height, int gap) {
    SideBySide out{wizard, {}};
    out.viewer.width = std::min(width, screen.width);
    out.viewer.height = std::min(height, screen.height);
    const int rightRoom = screen.right() - wizard.right() - gap;
    const int leftRoom = wizard.x - screen.x - gap;
    if (rightRoom >= out.viewer.width) {
        out.viewer.x = wizard.right() + gap;
    } else if (leftRoom >= out.viewer.width) {
        out.viewer.x = wizard.x - gap - out.viewer.width;
    } else if (wizard.width + gap + out.viewer.width <= screen.width) {
        // The pair centred on the screen, the wizard on the left.
        const int pair = wizard.width + gap + out.viewer.width;
        out.wizard.x = screen.x + (screen.width - pair) / 2;
        out.viewer.x = out.wizard.right() + gap;
    } else if (rightRoom >= leftRoom) {
        out.viewer.x = screen.right() - out.viewer.width;
    } else {
        out.viewer.x = screen.x;
    }
    out.viewer.y = std::clamp(out.wizard.y, screen.y, screen.bottom() - out.viewer.height);
    return out;
}

}  // namespace tomewick
