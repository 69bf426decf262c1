/*
 * A frameless tip window that shows a few stored lines of text near the cursor while it rests over
 * an owner widget. CreateLines or CreateText record the owner, the rest delay and the lines, then
 * RelayEvent passes the owner's mouse moves and button events to the TitleTipRest member. Tick
 * polls the cursor on a timer while that member asks for it. Every answer of TitleTipRest goes
 * through Apply, which starts or stops the timer and hides or shows the window. ShowAt sizes the
 * window from the measured lines, and paintEvent draws them with the same measures.
 */
#include "gridctl/views/title_tip.h"

#include <QCursor>
#include <QPainter>
#include <algorithm>

#include "gridctl/views/paint_support.h"
#include "platform/clock.h"
#include "ui/gbk_text.h"

namespace gridctl {
namespace {

// A frameless tool-tip window that stays on top and takes no focus. With WA_ShowWithoutActivating
// set in the constructor, showing it leaves the owner's window active.
constexpr Qt::WindowFlags kTipFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

}  // namespace

CxTitleTip::CxTitleTip(QWidget* parent) : QWidget(parent, kTipFlags) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // A 1 ms interval makes the timer fire about as often as the event loop allows. It runs only
  // between a startTimer and a stopTimer outcome, or until DestroyTip.
  timer_.setInterval(1);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

bool CxTitleTip::CreateLines(QWidget* owner, const transport::CxDataSet& lines, std::uint32_t delay) {
  if (owner == nullptr) return false;
  owner_ = owner;
  rest_.SetDelay(delay);
  // Clearing first makes a second call replace the lines instead of appending to them.
  lines_.clear();
  for (std::uint32_t index = 0; index < lines.GetCount(); ++index) {
    const auto value = lines.GetValue(index);
    const std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
    // Each entry is read as raw bytes and cut at its first NUL, so a zero-padded field keeps only
    // its text. An entry without a NUL keeps all its bytes.
    lines_.emplace_back(text.substr(0, text.find('\0')));
  }
  return true;
}

bool CxTitleTip::CreateText(QWidget* owner, std::string_view text, std::uint32_t delay) {
  transport::CxDataSet lines;
  lines.AddText(text);
  return CreateLines(owner, lines, delay);
}

void CxTitleTip::DestroyTip() {
  timer_.stop();
  Hide();
  owner_ = nullptr;
}

void CxTitleTip::SetColours(std::uint32_t textColour, std::uint32_t background) {
  textColour_ = textColour;
  background_ = background;
  update();
}

void CxTitleTip::RelayEvent(QEvent::Type type, QPoint globalPosition) {
  if (!IsCreated()) return;
  switch (type) {
    case QEvent::MouseMove:
      Apply(rest_.OnMouseMove({globalPosition.x(), globalPosition.y()}, platform::TickCount()));
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: Apply(rest_.OnButton()); break;
    default: break;
  }
}

void CxTitleTip::Tick() {
  if (owner_ == nullptr) return;
  const QPoint cursor = QCursor::pos();
  // The cursor counts as inside only while the owner is visible and the global point, mapped into
  // the owner, falls within its rect.
  const bool inside = owner_->isVisible() && owner_->rect().contains(owner_->mapFromGlobal(cursor));
  Apply(rest_.OnTick(Point{cursor.x(), cursor.y()}, inside, platform::TickCount()));
}

void CxTitleTip::Apply(const TitleTipRest::Outcome& outcome) {
  // Start comes before stop, so an outcome asking for both leaves the timer stopped. Hide comes
  // before show because ShowAt returns early on a visible window, so hiding first lets the tip
  // reappear at the new point.
  if (outcome.startTimer) timer_.start();
  if (outcome.stopTimer) timer_.stop();
  if (outcome.hide) Hide();
  if (outcome.show) ShowAt({outcome.at.x, outcome.at.y});
}

void CxTitleTip::ShowAt(QPoint globalPosition) {
  // A tip already on screen keeps its place until it is hidden.
  if (!IsCreated() || isVisible()) return;
  const QFont font = ToQFont(font_);
  int width = 0;
  int height = 0;
  for (const std::string& line : lines_) {
    const Size size = MeasureText(line, font);
    width = std::max(width, size.width);
    height += size.height;
  }
  // The window is placed 24 px below the point, with 6 px margins left and right and 4 px top and
  // bottom, matching paintEvent's x of 6 and top of 4. For example, lines measuring 50×14 and
  // 70×14 give an 82×36 window.
  setGeometry(globalPosition.x(), globalPosition.y() + 24, width + 12, height + 8);
  show();
  raise();
  // rest_ is told only after the window is actually shown.
  rest_.OnShown();
}

void CxTitleTip::Hide() {
  if (isVisible()) hide();
}

void CxTitleTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(background_));
  const QFont font = ToQFont(font_);
  painter.setFont(font);
  painter.setPen(ToQColor(textColour_));
  // Line under line, each as high as it measured.
  int top = 4;
  for (const std::string& line : lines_) {
    const int height = MeasureText(line, font).height;
    // Each line is stored as GBK bytes and converted only for drawing. Its rectangle runs from x 6
    // to the window's right edge.
    painter.drawText(QRect(6, top, width() - 6, height), Qt::AlignLeft | Qt::AlignTop, ui::FromGbk(line));
    top += height;
  }
}

}  // namespace gridctl
