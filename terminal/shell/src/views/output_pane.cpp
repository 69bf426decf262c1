#include "shell/views/output_pane.h"

#include <QAbstractListModel>
#include <algorithm>
#include <deque>

#include "ui/gbk_text.h"

namespace shell {

// The kept lines as the list shows them. The width of every row is that of
// the line with the most bytes: GBK gives a full-width character two bytes,
// so in the pane's font the most bytes are about the widest line.
class COutputViewBar::Lines final : public QAbstractListModel {
 public:
  Lines(QObject* parent, std::size_t capacity) : QAbstractListModel(parent), capacity_(capacity) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= lines_.size()) return {};
    if (role == Qt::DisplayRole) return lines_[static_cast<std::size_t>(index.row())];
    if (role == Qt::SizeHintRole) return rowSize_;
    return {};
  }

  // True when the rows grew wider.
  bool Append(const std::vector<OutputLine>& added, const QFontMetrics& metrics) {
    const std::size_t taken = std::min(added.size(), capacity_);
    const auto first = added.end() - static_cast<std::ptrdiff_t>(taken);
    const std::size_t overflow = lines_.size() + taken > capacity_ ? lines_.size() + taken - capacity_ : 0;
    if (overflow > 0) {
      beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
      lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(overflow));
      endRemoveRows();
    }
    const auto longest = std::max_element(
        first, added.end(), [](const OutputLine& a, const OutputLine& b) { return a.text.size() < b.text.size(); });
    const bool wider = longest != added.end() && longest->text.size() > longestBytes_;
    if (wider) {
      longestBytes_ = longest->text.size();
      rowSize_ = QSize(metrics.horizontalAdvance(ui::FromGbk(longest->text)) + 4, metrics.height() + 2);
    }
    if (taken == 0) return wider;
    const int row = static_cast<int>(lines_.size());
    beginInsertRows({}, row, row + static_cast<int>(taken) - 1);
    for (auto line = first; line != added.end(); ++line) lines_.push_back(ui::FromGbk(line->text));
    endInsertRows();
    return wider;
  }

  const QString* At(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < lines_.size() ? &lines_[static_cast<std::size_t>(row)] : nullptr;
  }

 private:
  const std::size_t capacity_;
  std::deque<QString> lines_;
  std::size_t longestBytes_ = 0;
  QSize rowSize_{4, 16};
};

COutputViewBar::COutputViewBar(QWidget* parent, std::size_t capacity)
    : QListView(parent), lines_(new Lines(this, capacity)) {
  setObjectName("COutputList");
  setModel(lines_);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::NoContextMenu);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void COutputViewBar::Append(const std::vector<OutputLine>& lines) {
  if (lines.empty()) return;
  // The one size every row shares is read again only by a new layout.
  if (lines_->Append(lines, fontMetrics())) scheduleDelayedItemsLayout();
  scrollToBottom();
}

int COutputViewBar::Count() const { return lines_->rowCount({}); }

std::string COutputViewBar::Line(int row) const {
  const QString* line = lines_->At(row);
  return line == nullptr ? std::string() : ui::ToGbk(*line);
}

}  // namespace shell
