#include "ui/focus_frames.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace ui {
namespace {

constexpr int kFrameWidth = 2;
const QColor kUnfocusedSelection(0xD0, 0xD0, 0xD0);

class ClearFocusStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton || element == CE_CheckBox || element == CE_RadioButton) {
      DrawFocusFrame(*option, *painter, kFrameWidth);
    }
    // A grid's frame is one pixel wide; its cells lie inside it.
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
      DrawFocusFrame(*option, *painter, 1);
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox) DrawFocusFrame(*option, *painter, kFrameWidth);
  }

 private:
  static void DrawFocusFrame(const QStyleOption& option, QPainter& painter, int width) {
    if (!(option.state & State_HasFocus) || !(option.state & State_Enabled)) return;
    painter.save();
    // The program's highlight, also round a grid that has its own (the
    // market grids' dark one).
    QPen pen(QApplication::palette().color(QPalette::Active, QPalette::Highlight), width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(option.rect).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    painter.restore();
  }
};

}  // namespace

void UseClearFocusFrames() {
  QApplication::setStyle(new ClearFocusStyle);
  // The selected row of a grid without the focus is grey: the blue one is
  // where the keys go.
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, kUnfocusedSelection);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
  QApplication::setPalette(palette);
}

}  // namespace ui
