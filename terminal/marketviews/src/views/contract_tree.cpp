/*
 * A frameless tool window that lists exchanges, their series groups and their series as a tree,
 * and lets the user pick a series without taking the focus from the combo. FillTree builds the
 * tree from an OptionMap and keeps a pointer to it, which IsSeries reads afterwards. A double
 * click on a series hides the window, and calls chosen_ when the pick differs from current_. A
 * lost focus hides it only while keep_ is set.
 */
#include "marketviews/views/contract_tree.h"

#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ui/gbk_text.h"

namespace marketviews {
namespace {

constexpr int kInitialHeight = 260;
// The selected series while the focus is elsewhere (in the combo, where the
// user types): white and centred on blue.
const QColor kSelectedWithoutFocus(0x33, 0x99, 0xFF);

// Paints a selected item white and centred on blue while the tree lacks the focus; with the focus,
// or when unselected, the default painting applies.
class SelectionPainter final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The parent is the tree given at construction, so this asks whether the tree itself has the
    // focus.
    const auto* view = qobject_cast<const QWidget*>(parent());
    if (!option.state.testFlag(QStyle::State_Selected) || view == nullptr || view->hasFocus()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->fillRect(option.rect, kSelectedWithoutFocus);
    painter->setPen(Qt::white);
    painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
  }
};

// Depth first from the item: the first item without children whose text
// holds the text.
QTreeWidgetItem* FindLeaf(QTreeWidgetItem* item, const QString& text) {
  // Matching is by substring, so the first leaf in depth-first order that contains the text wins,
  // even if a later leaf matches exactly.
  if (item->childCount() == 0) return item->text(0).contains(text) ? item : nullptr;
  for (int child = 0; child < item->childCount(); ++child) {
    if (QTreeWidgetItem* found = FindLeaf(item->child(child), text)) return found;
  }
  return nullptr;
}

}  // namespace

// The picker never takes the focus: it stays with the combo, where the user
// types, so that a click on the tree does not count as the combo's focus
// lost and the second click of a double click still finds the picker.
CContractTreeDlg::CContractTreeDlg(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), tree_(new QTreeWidget(this)) {
  setObjectName("CContractTreeDlg");
  setWindowTitle(ui::FromGbk("合约树"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  tree_->setFocusPolicy(Qt::NoFocus);
  tree_->setObjectName(QString::number(kTreeId));
  tree_->setHeaderHidden(true);
  tree_->setItemDelegate(new SelectionPainter(tree_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  resize(width(), kInitialHeight);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClicked(item); });
  installEventFilter(this);
  tree_->installEventFilter(this);
}

void CContractTreeDlg::FillTree(const OptionMap& map) {
  // Only the pointer is kept, so the map must stay alive while the tree can be clicked.
  map_ = &map;
  tree_->clear();
  for (const OptionExchange& exchange : map.Exchanges()) {
    // Unlisted exchanges and exchanges without series get no branch.
    if (!exchange.listed || exchange.series.empty()) continue;
    auto* root = new QTreeWidgetItem(tree_, QStringList(ui::FromGbk(exchange.name)));
    for (const SeriesGroup& group : GroupSeries(exchange)) {
      auto* branch = new QTreeWidgetItem(root, QStringList(ui::FromGbk(group.name)));
      for (const std::string& series : group.series) new QTreeWidgetItem(branch, QStringList(ui::FromGbk(series)));
    }
  }
}

bool CContractTreeDlg::IsSeries(const QTreeWidgetItem* item) const {
  // A series is a leaf whose text names series contracts in the map; other leaves, and any leaf
  // before FillTree has run, do not count.
  return item != nullptr && item->childCount() == 0 && map_ != nullptr &&
         map_->FindSeriesContracts(ui::ToGbk(item->text(0))) != nullptr;
}

bool CContractTreeDlg::SelectLeafContaining(const std::string& text) {
  const QString wanted = ui::FromGbk(text);
  for (int index = 0; index < tree_->topLevelItemCount(); ++index) {
    if (QTreeWidgetItem* leaf = FindLeaf(tree_->topLevelItem(index), wanted)) {
      // Every ancestor is expanded so that the found leaf can be scrolled into sight.
      for (QTreeWidgetItem* parent = leaf->parent(); parent != nullptr; parent = parent->parent()) {
        parent->setExpanded(true);
      }
      tree_->setCurrentItem(leaf);
      tree_->scrollToItem(leaf);
      return true;
    }
  }
  // With no match the tree is left with no current item and nothing selected, and false tells the
  // caller.
  tree_->setCurrentItem(nullptr);
  tree_->clearSelection();
  return false;
}

std::string CContractTreeDlg::SelectedLeaf() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  // Empty unless the current item is a selected leaf.
  return item != nullptr && item->isSelected() && item->childCount() == 0 ? ui::ToGbk(item->text(0)) : std::string();
}

void CContractTreeDlg::OnSelectionChanged() {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (!IsSeries(item)) return;
  const std::string text = ui::ToGbk(item->text(0));
  // Only series are remembered; selecting an exchange or a group leaves lastSelected_ as it was.
  if (text != lastSelected_) lastSelected_ = text;
}

void CContractTreeDlg::OnDoubleClicked(QTreeWidgetItem* item) {
  if (!IsSeries(item)) return;
  const std::string text = ui::ToGbk(item->text(0));
  // chosen_ fires only for a new series, but the window hides either way.
  if (text != current_) {
    current_ = text;
    if (chosen_) chosen_(text);
  }
  hide();
}

bool CContractTreeDlg::eventFilter(QObject* watched, QEvent* event) {
  // keep_ is cleared after hiding, so each setting of it allows one hide on focus loss; the event
  // still goes on to QWidget.
  if ((watched == this || watched == tree_) && event->type() == QEvent::FocusOut && isVisible() && keep_) {
    hide();
    keep_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace marketviews
