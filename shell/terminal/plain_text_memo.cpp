#include "shell/terminal/plain_text_memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "shell/terminal/byte_glyphs.h"

namespace shell {

PlainTextMemo::PlainTextMemo(QPlainTextEdit& edit) : edit_(edit) {}

std::string PlainTextMemo::line(std::int32_t i) const {
  const QTextBlock block = edit_.document()->findBlockByNumber(i);
  if (!block.isValid()) return {};
  const QString shown = block.text();
  std::string text;
  text.reserve(static_cast<std::size_t>(shown.size()));
  for (QChar ch : shown) {
    // Only the received fields are read back, and they hold nothing but
    // glyphs of received bytes.
    text += static_cast<char>(byteForGlyph(ch.unicode()).value_or('?'));
  }
  return text;
}

void PlainTextMemo::replaceLine(std::int32_t i, const std::string& text) {
  const QTextBlock block = edit_.document()->findBlockByNumber(i);
  if (!block.isValid()) return;
  QString shown;
  shown.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text) shown += QChar(glyphForByte(static_cast<std::uint8_t>(c)));
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(shown);
}

void PlainTextMemo::appendLine() {
  QTextCursor cursor(edit_.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertBlock();
}

void PlainTextMemo::empty() { edit_.clear(); }

std::int32_t PlainTextMemo::lineCount() const { return edit_.document()->blockCount(); }

void PlainTextMemo::showEnd() {
  QScrollBar* bar = edit_.verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace shell
