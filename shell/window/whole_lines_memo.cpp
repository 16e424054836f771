#include "shell/window/whole_lines_memo.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

namespace shell {
namespace {

// The blank the field keeps around its text, as the document margin would.
constexpr int kInsetLeft = 4;
constexpr int kInsetTop = 2;

}  // namespace

WholeLinesMemo::WholeLinesMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void WholeLinesMemo::fitWholeLines() {
  // The document margin stands above the first line only while the text is
  // at its top; a scrolled field starts at a line's top edge. Without it the
  // lines stand at the same places in both, and one bottom margin fits both.
  document()->setDocumentMargin(0);
  const QTextBlock first = document()->firstBlock();
  const qreal line = document()->documentLayout()->blockBoundingRect(first).height();
  const int height = this->height() - 2 * frameWidth() - kInsetTop;
  if (line <= 0 || height <= line) return;
  const int whole = static_cast<int>(std::ceil(std::floor(height / line) * line));
  setViewportMargins(kInsetLeft, kInsetTop, 0, height - whole);
  // The strips around the text area in the field's own white, not the panel's.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

}  // namespace shell
