// A property sheet in tree look: a navigation tree of categories on the left
// and the page of the selected node on the right, with OK and Cancel; a
// category shows its first page. Pages are created when first shown, so
// only visited pages exist when the sheet is confirmed.
//
// The keyboard goes as in a desktop dialog: Tab runs from the tree through
// the shown page's controls to OK and Cancel and back, leaving a grid
// rather than stepping through its cells (its cells take the arrow keys);
// Ctrl+Tab and Ctrl+Shift+Tab turn to the next and the previous page, the
// focus on its first control.
#pragma once

#include <QDialogButtonBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog_base.h"

namespace ui {

class TreeSheet : public CTQDialog {
 public:
  using PageFactory = std::function<QWidget*(QWidget* parent)>;

  TreeSheet(QWidget* parent, const std::string& caption, int navigationWidth = 150);

  // A top-level node, which shows the first page added below it.
  void AddCategory(const std::string& caption);
  // A page below the last category.
  void AddPage(const std::string& caption, PageFactory factory);

  // Expands every node and selects the first page; call before exec().
  void ExpandAll();

  QTreeWidget* Tree() const { return tree_; }
  // The pages that have been created so far.
  int CreatedPageCount() const;
  // The captions of the nodes, depth first, each with its depth.
  std::vector<std::pair<int, std::string>> NodeCaptions() const;

 protected:
  // Called on OK, once the pages confirmed, before the sheet closes; false
  // keeps it open.
  virtual bool OnConfirm() { return true; }
  bool focusNextPrevChild(bool next) override;

 private:
  // A page, or a category (no factory, no holder of its own).
  struct Node {
    PageFactory factory;
    QWidget* holder = nullptr;
    QTreeWidgetItem* item = nullptr;
    bool created = false;
  };

  // The page the node shows: itself, or a category's first page; null for
  // a category without pages.
  Node* PageOf(const QTreeWidgetItem* item);
  void Select(QTreeWidgetItem* item);
  void CreatePage(Node& node);
  // Every page made so far takes its controls as they stand
  // (CTQPropertyPage::ConfirmPage); one that refuses stays in front.
  bool PagesConfirm();
  // The next page (or the previous), after the last the first.
  void TurnPage(int step);

  QTreeWidget* tree_;
  QStackedWidget* pages_;
  QDialogButtonBox* buttons_;
  std::vector<Node> nodes_;
  QTreeWidgetItem* category_ = nullptr;
};

}  // namespace ui
