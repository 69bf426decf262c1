/*
 * Builds a dialog with a navigation tree on the left, stacked pages on the right, and OK and
 * Cancel buttons. AddCategory sets the parent for the pages added after it. Each AddPage reserves
 * a holder widget in the stack, and the page factory runs on the first selection of that page.
 * nodes_ keeps categories, which have a null factory, and pages in the order they were added. OK
 * asks every created page to confirm, then OnConfirm, before accepting. Tab and Ctrl+Tab follow
 * the sheet's own order of tree, page controls and buttons.
 */
#include "ui/tree_sheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/gbk_text.h"

namespace ui {
namespace {

bool TakesTab(const QWidget& widget) {
  // A widget that forwards its focus to a proxy is left out, so the proxy itself is counted once.
  return widget.isEnabled() && (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.focusProxy() == nullptr;
}

// The page's controls that Tab reaches, in their order.
std::vector<QWidget*> TabControls(QWidget& page) {
  std::vector<QWidget*> controls;
  // The loop walks the focus chain once around, back to the page, and keeps only the page's
  // descendants.
  for (QWidget* widget = page.nextInFocusChain(); widget != &page; widget = widget->nextInFocusChain()) {
    if (page.isAncestorOf(widget) && TakesTab(*widget)) controls.push_back(widget);
  }
  return controls;
}

}  // namespace

TreeSheet::TreeSheet(QWidget* parent, const std::string& caption, int navigationWidth)
    : CTQDialog(parent, 0, caption), tree_(new QTreeWidget(this)), pages_(new QStackedWidget(this)) {
  tree_->setHeaderHidden(true);
  tree_->setFixedWidth(navigationWidth);
  auto* body = new QHBoxLayout;
  body->addWidget(tree_);
  body->addWidget(pages_, 1);
  buttons_ = new QDialogButtonBox(this);
  QPushButton* ok = buttons_->addButton(FromGbk("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("ok");
  buttons_->addButton(FromGbk("取消"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(buttons_);
  resize(640, 460);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { Select(item); });
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    if (PagesConfirm() && OnConfirm()) accept();
  });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Ctrl+Shift+Tab can arrive as Backtab, so both are mapped to the previous page.
  const std::pair<QKeySequence, int> turns[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}};
  for (const auto& [keys, step] : turns) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step = step] { TurnPage(step); });
  }
}

void TreeSheet::AddCategory(const std::string& caption) {
  // The pages added from now on go under this category; pages added before any category sit at the
  // top level.
  category_ = new QTreeWidgetItem(tree_, QStringList(FromGbk(caption)));
  nodes_.push_back({nullptr, nullptr, category_, false});
}

void TreeSheet::AddPage(const std::string& caption, PageFactory factory) {
  QTreeWidgetItem* item = category_ != nullptr ? new QTreeWidgetItem(category_, QStringList(FromGbk(caption)))
                                               : new QTreeWidgetItem(tree_, QStringList(FromGbk(caption)));
  // Each holder has a layout for the page that its factory makes later.
  auto* holder = new QWidget(pages_);
  new QVBoxLayout(holder);
  pages_->addWidget(holder);
  nodes_.push_back({std::move(factory), holder, item, false});
}

void TreeSheet::ExpandAll() {
  tree_->expandAll();
  const auto page =
      std::find_if(nodes_.begin(), nodes_.end(), [](const Node& node) { return node.factory != nullptr; });
  // Selecting the first page raises currentItemChanged, so that page is created and shown.
  if (page != nodes_.end()) tree_->setCurrentItem(page->item);
}

int TreeSheet::CreatedPageCount() const {
  int count = 0;
  // Categories have no factory and are never counted.
  for (const Node& node : nodes_) count += (node.factory && node.created) ? 1 : 0;
  return count;
}

std::vector<std::pair<int, std::string>> TreeSheet::NodeCaptions() const {
  std::vector<std::pair<int, std::string>> captions;
  for (const Node& node : nodes_) {
    // Level 0 is a top-level item and level 1 is an item under a category.
    captions.emplace_back(node.item->parent() == nullptr ? 0 : 1, ToGbk(node.item->text(0)));
  }
  return captions;
}

TreeSheet::Node* TreeSheet::PageOf(const QTreeWidgetItem* item) {
  for (Node& node : nodes_) {
    // A category item gives the first page under it, so selecting a category shows that page.
    if (node.factory && (node.item == item || node.item->parent() == item)) return &node;
  }
  return nullptr;
}

void TreeSheet::Select(QTreeWidgetItem* item) {
  Node* page = PageOf(item);
  if (page == nullptr) return;
  CreatePage(*page);
  pages_->setCurrentWidget(page->holder);
}

void TreeSheet::CreatePage(Node& node) {
  // The node is marked before the factory runs, so a factory that returns null is not called again
  // and its holder stays empty.
  if (node.created) return;
  node.created = true;
  QWidget* page = node.factory(node.holder);
  if (page == nullptr) return;
  node.holder->layout()->addWidget(page);
  // Grids inside the page give up Tab, so focusNextPrevChild decides where Tab goes.
  for (QAbstractItemView* grid : page->findChildren<QAbstractItemView*>()) grid->setTabKeyNavigation(false);
}

bool TreeSheet::PagesConfirm() {
  QTreeWidgetItem* shown = tree_->currentItem();
  for (const Node& node : nodes_) {
    if (!node.created) continue;
    // Each created page is shown before it is asked, so a page that refuses stays on screen. The
    // earlier selection is restored only when all pages confirm.
    for (QWidget* child : node.holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      auto* page = dynamic_cast<CTQPropertyPage*>(child);
      if (page == nullptr) continue;
      tree_->setCurrentItem(node.item);
      if (!page->ConfirmPage()) return false;
    }
  }
  tree_->setCurrentItem(shown);
  return true;
}

// The page's controls are made after the buttons: the order is the sheet's
// own, not the order of making.
bool TreeSheet::focusNextPrevChild(bool next) {
  std::vector<QWidget*> order{tree_};
  if (QWidget* shown = pages_->currentWidget()) {
    const std::vector<QWidget*> page = TabControls(*shown);
    order.insert(order.end(), page.begin(), page.end());
  }
  for (QPushButton* button : buttons_->findChildren<QPushButton*>()) order.push_back(button);
  std::erase_if(order, [](const QWidget* widget) { return !widget->isVisible() || !TakesTab(*widget); });
  const auto at = std::find(order.begin(), order.end(), QApplication::focusWidget());
  // When focus is outside the sheet's order, Tab falls back to the dialog's own handling.
  if (at == order.end()) return CTQDialog::focusNextPrevChild(next);
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  // The order wraps around. With 5 controls, moving forward from index 4 gives (4 + 1 + 5) % 5 =
  // 0, and moving back from 0 gives 4.
  const std::ptrdiff_t to = ((at - order.begin()) + (next ? 1 : -1) + count) % count;
  order[static_cast<std::size_t>(to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void TreeSheet::TurnPage(int step) {
  std::vector<Node*> pages;
  for (Node& node : nodes_) {
    if (node.factory) pages.push_back(&node);
  }
  if (pages.empty()) return;
  // From the page shown, also where its category is selected.
  const auto shown = std::find_if(pages.begin(), pages.end(),
                                  [&](const Node* node) { return node->holder == pages_->currentWidget(); });
  const auto count = static_cast<std::ptrdiff_t>(pages.size());
  // When no page is shown, the start is set so that forward lands on the first page and back on
  // the last one. With 3 pages, stepping back from 0 gives (0 - 1 + 3) % 3 = 2.
  const std::ptrdiff_t at = shown == pages.end() ? (step > 0 ? count - 1 : 0) : shown - pages.begin();
  Node& page = *pages[static_cast<std::size_t>((at + step + count) % count)];
  tree_->setCurrentItem(page.item);
  // setCurrentItem has already created the page through Select, so its controls exist here.
  const std::vector<QWidget*> controls = TabControls(*page.holder);
  const auto first = std::find_if(controls.begin(), controls.end(), [](const QWidget* w) { return w->isVisible(); });
  if (first != controls.end()) {
    (*first)->setFocus(Qt::TabFocusReason);
  } else {
    // When the page has no visible Tab control, focus goes to the tree.
    tree_->setFocus(Qt::TabFocusReason);
  }
}

}  // namespace ui
