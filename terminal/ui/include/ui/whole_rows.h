// Vertical scrolling of a table view by whole rows: the view scrolls by the
// pixel, but only to a row's top edge, and its range ends where the top row
// of the last page is whole (below the last row stays less than a row of
// blank). The toolkit's own per-row scrolling shows the last row whole at
// the end of the range instead, with the top row cut under the header. The
// rows must share one height (the vertical header's default size).
#pragma once

class QTableView;

namespace ui {

// Once, after the view's rows have their height.
void ScrollByWholeRows(QTableView& view);

}  // namespace ui
