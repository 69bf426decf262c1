#include "ui/grid_reading.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

QString CellText(const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); }

class CutCellTips final : public QObject {
 public:
  explicit CutCellTips(QAbstractItemView& view) : QObject(&view), view_(view), viewport_(view.viewport()) {
    viewport_->installEventFilter(this);
  }

 protected:
  // The view is not asked anything before a tip is due: the viewport's
  // events go on while the view is being taken down.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || watched != viewport_) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_.indexAt(help->pos());
    const QRect cell = view_.visualRect(index);
    const QString text = index.isValid() ? CellText(index) : QString();
    if (text.isEmpty() || CellTextWidth(view_, text) <= cell.width()) {
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(help->globalPos(), text, viewport_, cell);
    return true;
  }

 private:
  QAbstractItemView& view_;
  QWidget* viewport_;
};

// The user's hand on the header: a drag of a border or a double click on
// one happens while a button is down.
class HeaderHand final : public QObject {
 public:
  explicit HeaderHand(QHeaderView& header) : QObject(&header) { header.viewport()->installEventFilter(this); }
  bool Down() const { return down_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: down_ = true; break;
      case QEvent::MouseButtonRelease: down_ = false; break;
      default: break;
    }
    return false;
  }

 private:
  bool down_ = false;
};

class BottomFollower final : public QObject {
 public:
  explicit BottomFollower(QAbstractItemView& view) : QObject(&view), view_(view) {
    connect(view.model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { OnRowsComing(); });
    connect(view.model(), &QAbstractItemModel::rowsInserted, this, [this] { OnRowsCame(); });
  }

 private:
  // The last row is in view, or a scroll to the bottom is on its way. An
  // empty view is at its top: the rows of a reload are read from the first.
  bool AtBottom() const {
    if (scrollPosted_) return true;
    if (view_.model()->rowCount() == 0) return false;
    const QScrollBar* bar = view_.verticalScrollBar();
    return bar->value() >= bar->maximum();
  }
  void OnRowsComing() { follow_ = AtBottom(); }
  void OnRowsCame() {
    if (!follow_ || scrollPosted_) return;
    scrollPosted_ = true;
    // After the view has laid out the new rows.
    QTimer::singleShot(0, this, [this] {
      scrollPosted_ = false;
      view_.scrollToBottom();
    });
  }

  QAbstractItemView& view_;
  bool follow_ = false;
  bool scrollPosted_ = false;
};

}  // namespace

int CellTextWidth(const QAbstractItemView& view, const QString& text) {
  // The style's item painter leaves the focus frame's margin and a pixel on
  // each side of the text, and elides a text wider than the rest by any
  // fraction of a pixel.
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return static_cast<int>(std::ceil(QFontMetricsF(view.font()).horizontalAdvance(text))) + 2 * margin;
}

void ShowCutCellTips(QAbstractItemView& view) { new CutCellTips(view); }

void FollowNewRowsAtBottom(QAbstractItemView& view) { new BottomFollower(view); }

DefaultColumnWidths::DefaultColumnWidths(QTableView& view) : QObject(&view), view_(view) {
  QHeaderView* header = view.horizontalHeader();
  auto* hand = new HeaderHand(*header);
  connect(header, &QHeaderView::sectionResized, this, [this, hand] {
    if (!fitting_ && hand->Down()) Settle();
  });
  connect(view.model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { OnRowsInserted(first, last); });
  connect(view.model(), &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) { OnRowsRemoved(first, last); });
  connect(view.model(), &QAbstractItemModel::modelReset, this, [this] { FitAll(); });
}

void DefaultColumnWidths::FitAll() {
  const QHeaderView* header = view_.horizontalHeader();
  for (int column = 0; column < header->count(); ++column) Widen(column, header->sectionSizeHint(column));
  Measure(0, view_.model()->rowCount() - 1);
}

void DefaultColumnWidths::OnRowsInserted(int first, int last) {
  // The rows still waiting move down with the rows below the insert; the
  // rows above them were measured already and stay so.
  const int count = last - first + 1;
  if (pendingFirst_ >= first) pendingFirst_ += count;
  if (pendingLast_ >= first) pendingLast_ += count;
  Measure(first, last);
}

void DefaultColumnWidths::OnRowsRemoved(int first, int last) {
  if (pendingFirst_ < 0) return;
  const int count = last - first + 1;
  pendingFirst_ = pendingFirst_ > last ? pendingFirst_ - count : std::min(pendingFirst_, first);
  pendingLast_ = pendingLast_ > last ? pendingLast_ - count : std::min(pendingLast_, first - 1);
  if (pendingFirst_ > pendingLast_) pendingFirst_ = pendingLast_ = -1;
}

void DefaultColumnWidths::Measure(int first, int last) {
  // Rows that come in apart while others wait are measured as one span: the
  // measured rows between them are read again rather than kept as a list.
  pendingFirst_ = pendingFirst_ < 0 ? first : std::min(pendingFirst_, first);
  pendingLast_ = std::max(pendingLast_, last);
  MeasureSome();
}

void DefaultColumnWidths::MeasureSome() {
  pendingLast_ = std::min(pendingLast_, view_.model()->rowCount() - 1);
  if (settled_ || pendingFirst_ < 0 || pendingFirst_ > pendingLast_) {
    pendingFirst_ = pendingLast_ = -1;
    return;
  }
  if (measuredThisTurn_ >= kRowsMeasuredPerTurn) return;
  if (measuredThisTurn_ == 0) {
    QTimer::singleShot(0, this, [this] {
      measuredThisTurn_ = 0;
      MeasureSome();
    });
  }
  const int last = std::min(pendingLast_, pendingFirst_ + kRowsMeasuredPerTurn - measuredThisTurn_ - 1);
  FitRows(pendingFirst_, last);
  if (last < pendingLast_) {
    pendingFirst_ = last + 1;
  } else {
    pendingFirst_ = pendingLast_ = -1;
  }
}

void DefaultColumnWidths::FitRows(int first, int last) {
  measuredThisTurn_ += last - first + 1;
  const QAbstractItemModel& model = *view_.model();
  for (int column = 0; column < model.columnCount(); ++column) {
    if (view_.horizontalHeader()->isSectionHidden(column)) continue;
    int widest = 0;
    for (int row = first; row <= last; ++row) {
      widest = std::max(widest, CellTextWidth(view_, CellText(model.index(row, column))));
    }
    Widen(column, widest + (view_.showGrid() ? 1 : 0));
  }
}

void DefaultColumnWidths::Widen(int column, int width) {
  QHeaderView* header = view_.horizontalHeader();
  if (settled_ || header->isSectionHidden(column)) return;
  width = std::min(width, kMaxFittedColumnWidth);
  if (width <= header->sectionSize(column)) return;
  fitting_ = true;
  header->resizeSection(column, width);
  fitting_ = false;
}

}  // namespace ui
