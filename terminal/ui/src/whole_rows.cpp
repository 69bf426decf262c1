#include "ui/whole_rows.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace ui {
namespace {

int RowHeight(const QTableView& view) { return std::max(view.verticalHeader()->defaultSectionSize(), 1); }

// The next multiple of the row height at or above `pixels`.
int RoundUpToRows(int pixels, int rowHeight) { return (pixels + rowHeight - 1) / rowHeight * rowHeight; }

}  // namespace

void ScrollByWholeRows(QTableView& view) {
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  QScrollBar* bar = view.verticalScrollBar();
  bar->setSingleStep(RowHeight(view));
  // The view sets the range at every layout; it is widened at once.
  QObject::connect(bar, &QScrollBar::rangeChanged, &view, [&view, bar](int, int maximum) {
    const int whole = RoundUpToRows(maximum, RowHeight(view));
    if (whole != maximum) bar->setMaximum(whole);
  });
  QObject::connect(bar, &QScrollBar::valueChanged, &view, [&view, bar](int value) {
    const int rowHeight = RowHeight(view);
    const int snapped = (value + rowHeight / 2) / rowHeight * rowHeight;
    if (snapped != value) bar->setValue(std::min(snapped, bar->maximum()));
  });
}

}  // namespace ui
