/*
 * A dock's own title bar: a caption that follows the dock's title and small buttons to pin the bar
 * to an edge, float it and close it, made by the same button maker the auto-hide panel's title
 * uses, with a drawn pin icon. The pin button is shown only when a pin call is given, and is
 * enabled only while the dock is docked, looked at again each time the dock floats or docks.
 */
#include "ui/bar_title.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>

#include "ui/gbk_text.h"

namespace ui {

QIcon PinIcon(bool upright) {
  constexpr int kSize = 12;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
  // Not upright, the pin is drawn a quarter turn about the pixmap's centre (6, 6), lying on its
  // side, as the unpin button shows it.
  if (!upright) {
    painter.translate(kSize / 2.0, kSize / 2.0);
    painter.rotate(90);
    painter.translate(-kSize / 2.0, -kSize / 2.0);
  }
  // Head, collar and needle.
  painter.setBrush(QColor(0xF0, 0xF0, 0xF0));
  painter.drawRect(QRectF(3.5, 1, 5, 5));
  painter.drawLine(QPointF(2, 6), QPointF(10, 6));
  painter.drawLine(QPointF(6, 6), QPointF(6, 11));
  return QIcon(pixmap);
}

QToolButton* MakeTitleButton(QWidget* parent, const char* name, const QIcon& icon, const char* tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setIconSize(QSize(10, 10));
  button->setAutoRaise(true);
  // Clicking such a button takes no focus, so the focus stays where it was in the bar's content.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(FromGbk(tip));
  return button;
}

BarTitle::BarTitle(QDockWidget& dock, std::function<void()> pin)
    : QWidget(&dock),
      dock_(dock),
      caption_(new QLabel(dock.windowTitle(), this)),
      pin_(MakeTitleButton(this, "pin", PinIcon(true), "自动隐藏")) {
  setObjectName("barTitle");
  setAttribute(Qt::WA_StyledBackground);
  caption_->setObjectName("barCaption");
  auto* floating = MakeTitleButton(this, "float", style()->standardIcon(QStyle::SP_TitleBarNormalButton), "浮动");
  auto* close = MakeTitleButton(this, "close", style()->standardIcon(QStyle::SP_TitleBarCloseButton), "关闭");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 2, 2);
  row->setSpacing(1);
  row->addWidget(caption_, 1);
  row->addWidget(pin_);
  row->addWidget(floating);
  row->addWidget(close);
  // An empty call leaves the button hidden; the lambda checks again since it holds the call moved
  // into it.
  pin_->setVisible(static_cast<bool>(pin));
  connect(pin_, &QToolButton::clicked, this, [pin = std::move(pin)] {
    if (pin) pin();
  });
  connect(floating, &QToolButton::clicked, this, [this] { dock_.setFloating(!dock_.isFloating()); });
  connect(close, &QToolButton::clicked, this, [this] { dock_.close(); });
  connect(&dock, &QDockWidget::windowTitleChanged, caption_, &QLabel::setText);
  // A dock floated or docked again changes whether the pin button is enabled; the call below sets
  // it at once for a dock already floating.
  connect(&dock, &QDockWidget::topLevelChanged, this, [this] { Follow(); });
  Follow();
}

// Only a docked bar pins to an edge.
void BarTitle::Follow() { pin_->setEnabled(!dock_.isFloating()); }

}  // namespace ui
