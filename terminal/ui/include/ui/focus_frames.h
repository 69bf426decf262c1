// A frame the eye finds round the push button, combo box, check box or
// radio button that has the keyboard focus: the toolkit's own focus mark is
// a faint dotted line that a trader working by keyboard loses.
#pragma once

namespace ui {

// Makes the application's style draw the frame; call once after the
// application object exists.
void UseClearFocusFrames();

}  // namespace ui
