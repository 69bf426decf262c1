// A frame the eye finds round the push button, combo box, check box,
// radio button or grid that has the keyboard focus: the toolkit's own focus
// mark is a faint dotted line that a trader working by keyboard loses. A
// grid's selected row shows blue only while the grid has the focus, grey
// otherwise.
#pragma once

namespace ui {

// Makes the application's style draw the frames and its palette the
// selections; call once after the application object exists.
void UseClearFocusFrames();

}  // namespace ui
