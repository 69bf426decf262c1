// The output pane's list ("COutputList"): the lines the frame's 100 ms timer
// moves in, at most a fixed number of them, the oldest going first. Every
// row has the same height and the same width, that of the longest line kept,
// so that adding lines measures one line at most and lays out nothing of
// the lines already shown: a burst of thousands of lines costs the window
// no more than a few milliseconds.
#pragma once

#include <QListView>
#include <cstddef>
#include <string>
#include <vector>

#include "shell/output_lines.h"

namespace shell {

class COutputViewBar : public QListView {
 public:
  explicit COutputViewBar(QWidget* parent = nullptr, std::size_t capacity = kOutputPaneMax);

  // Adds the lines at the end, dropping the oldest beyond the capacity, and
  // scrolls to the newest.
  void Append(const std::vector<OutputLine>& lines);
  int Count() const;
  // The text of a shown line, GBK; empty outside the list.
  std::string Line(int row) const;

 private:
  class Lines;
  Lines* lines_;
};

}  // namespace shell
