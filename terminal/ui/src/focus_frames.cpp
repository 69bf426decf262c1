#include "ui/focus_frames.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace ui {
namespace {

constexpr int kFrameWidth = 2;

class ClearFocusStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton || element == CE_CheckBox || element == CE_RadioButton) {
      DrawFocusFrame(*option, *painter);
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox) DrawFocusFrame(*option, *painter);
  }

 private:
  static void DrawFocusFrame(const QStyleOption& option, QPainter& painter) {
    if (!(option.state & State_HasFocus) || !(option.state & State_Enabled)) return;
    painter.save();
    QPen pen(option.palette.color(QPalette::Highlight), kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(option.rect).adjusted(kFrameWidth / 2.0, kFrameWidth / 2.0, -kFrameWidth / 2.0, -kFrameWidth / 2.0));
    painter.restore();
  }
};

}  // namespace

void UseClearFocusFrames() { QApplication::setStyle(new ClearFocusStyle); }

}  // namespace ui
