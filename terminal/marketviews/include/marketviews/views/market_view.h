// The windows of the market window's tabs. CQuentaraView is the tab view of
// one kind of groups ("期权合约" shows the option groups, "期货合约" the
// futures groups), one tab per group; each tab is a CTQMarketView (or a
// CTQMarketOptionView) whose grid shows the group's contracts with their
// live quotes. Showing a tab makes its group the current group, scrolling
// its grid moves the group's quote window, and a click on a price cell
// fills the order form. The tabs are filled again after every download of
// the contracts, each showing the rows it showed before.
#pragma once

#include <QTabWidget>
#include <map>
#include <memory>
#include <string>

#include "marketviews/model/market_tabs.h"
#include "marketviews/views/market_grid.h"
#include "view_host/view_context.h"

namespace ui {
class RegistryStore;
}

namespace marketviews {

// One tab: a group's rows in a grid filling the tab. A futures view keeps
// its grid's column layout under its title between runs.
class CTQMarketView : public QWidget {
 public:
  // `registry` null: the layout is neither loaded nor saved.
  CTQMarketView(MarketRows& rows, ui::RegistryStore* registry, QWidget* parent = nullptr);
  ~CTQMarketView() override;

  CTQMarketGridCtrl& Grid() const { return *grid_; }
  const MarketRows& Rows() const { return rows_; }

 protected:
  CTQMarketView(MarketRows& rows, ui::RegistryStore* registry, CTQMarketGridCtrl* grid, QWidget* parent);

 private:
  MarketRows& rows_;
  ui::RegistryStore* registry_;
  CTQMarketGridCtrl* grid_;
};

// An option group's tab; its layout is not kept.
class CTQMarketOptionView final : public CTQMarketView {
 public:
  explicit CTQMarketOptionView(MarketRows& rows, QWidget* parent = nullptr);
};

class CQuentaraView final : public QTabWidget {
 public:
  // The context's quote object and receivers outlive the view.
  CQuentaraView(const view_host::ViewContext& context, int kind, QWidget* parent = nullptr);
  ~CQuentaraView() override;

  MarketTabs& Model() const { return *model_; }
  CTQMarketView* TabView(int index) const;
  // Fills the tabs again when the groups were loaded since they were
  // filled, building them anew when the groups' tabs changed; the tab in
  // front, and the rows each tab shows, stay where the trader left them.
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Where the trader left a tab: the contract of the top row (its position
  // when the contract is gone), that of the current row, and the columns
  // scrolled aside.
  struct TabPlace {
    std::string topContract;
    int topRow = 0;
    std::string currentContract;
    int currentColumn = 0;
    int columnsScroll = 0;
  };
  // The tab in front, and each tab's place, by the tabs' titles.
  struct Places {
    std::string shownTab;
    std::map<std::string, TabPlace> tabs;
  };
  Places CurrentPlaces() const;
  static void Restore(CTQMarketView& view, const TabPlace& place);
  // A window for each of the model's tabs.
  void SetupTabs();
  // Each tab's rows, and the tab in front, where they were before (the
  // first build has no places: the tabs open as they first do); the view
  // then shows its tab's group.
  void ShowPlaces(const Places& before);
  // Deletes every tab's window; the tabs' changes are not the user's.
  void RemoveTabs();
  // The view came to the front: its kind and its shown tab's group become
  // current.
  void Activate();
  void ShowTab(int index);
  void OnCellPressed(int tab, int row, int column);
  void OnRefilled(int tab, int windowTop);

  view_host::ViewContext context_;
  std::unique_ptr<MarketTabs> model_;
  // The tabs are being built or filled again: what their grids do
  // meanwhile is not the trader's.
  bool building_ = false;
};

// The order settings' price level ("PriceLevel"), read at each click; 0
// without order settings.
int OrderPriceLevel(const view_host::ViewContext& context);

}  // namespace marketviews
