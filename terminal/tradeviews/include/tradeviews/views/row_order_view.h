// CTqRowOrderView, panel style 1: one left-to-right row whose fields follow
// the input sequence, with buy/sell and open/close as edits switched by
// digits and double clicks, the price type (limit, market and the stop
// kinds with a trigger price), the deal attribute, the closeable volumes,
// and the "顺序" button that reorders the row.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>

#include "tradeviews/views/order_view_base.h"

namespace tradeviews {

class CTqRowOrderView : public CTqBasicOrderView {
 public:
  CTqRowOrderView(QWidget* parent, OrderPanelContext context);

  // Places the row after the input sequence and "ShowHedge"; in a view
  // narrower than the row, what does not fit goes on in a line below.
  void LayoutLeftToRight();
  // The row in one line.
  QSize sizeHint() const override;
  // The height the row takes, laid out in a view that wide.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  void ReloadContracts() override;
  // "顺序": the input-sequence dialog; OK lays the row out again and saves
  // the order settings.
  void OpenInputSequence();
  void ClearForm() override;

  // The price type chosen: the other controls follow its rules.
  void OnPriceTypeChanged();

  // The texts of the closeable-volume labels.
  std::array<std::string, 4> VolumeLabelTexts() const;

 protected:
  std::string BuySellCode() const override;
  std::string OpenCloseCode() const override;
  void ShowBuySell(std::string_view code) override;
  void ShowOpenClose(std::string_view code) override;
  bool ToggleBuySell() override;
  bool ToggleOpenClose() override;
  bool TakeDigit(PanelControl control, int digit) override;
  bool TakeKey(PanelControl control, int key) override;
  bool RefreshesOnLeaving(PanelControl control) const override;
  void AddStyleInput(OrderFormInput& input) const override;
  void ShowClosableVolumes(const engine::QuantityRecord& answer) override;
  void OnContractApplied(double tick) override;
  void AfterFill() override;
  void ResetVolumeLabels() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetSideTexts(std::string_view buySell, std::string_view openClose);
  void SelectPriceType(int item);
  // The item number of the price type chosen, and the rules it sets for the
  // current contract.
  int ChosenPriceType() const;
  PriceTypeRules RulesHere(int number) const;
  int ControlWidth(PanelControl control) const;
  struct RowMeasures {
    int height = 0;
    // The right end of the row had it been laid in one line.
    int widthInOneLine = 0;
    int widestPiece = 0;
  };
  using PiecePlacer = std::function<void(QWidget& piece, QRect place)>;
  // Lays the row out for a view `width` wide, handing each shown piece
  // (labels, inputs, buttons) and its place to `place`.
  RowMeasures PlanRow(int width, const PiecePlacer& place) const;

  QLabel* buySellLabel_;
  gridctl::CTqNoContextMenuBCGPEdit* buySell_;
  QLabel* openCloseLabel_;
  gridctl::CTqNoContextMenuBCGPEdit* openClose_;
  QLabel* priceTypeLabel_;
  gridctl::CTqComboOrderType* priceType_;
  QLabel* dealAttributeLabel_;
  gridctl::CTqComboDealAttr* dealAttribute_;
  QLabel* triggerLabel_;
  gridctl::CTqEditPrice* trigger_;
  QPushButton* sequence_;
  QPushButton* clear_;
  std::array<QLabel*, 4> volumeLabels_{};
  // The price of the last closeable-volume answer: a limit price type puts
  // it back into the price edit.
  std::string lastPrice_;
  // The width of the row laid out in one line.
  int rowWidth_ = 0;
  // The contract edit's width for the longest code of the contract list,
  // taken when the list is reloaded: a layout does not scan the list.
  int longestCodeWidth_ = 0;
};

}  // namespace tradeviews
