#include "shell/terminal/plain_text_memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "shell/terminal/byte_glyphs.h"

namespace shell {
namespace {

QString ShownText(const std::string& text) {
  QString shown;
  shown.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text) shown += QChar(GlyphForByte(static_cast<std::uint8_t>(c)));
  return shown;
}

}  // namespace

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
    text += static_cast<char>(ByteForGlyph(ch.unicode()).value_or('?'));
  }
  return text;
}

void PlainTextMemo::replaceLine(std::int32_t i, const std::string& text) {
  const QTextBlock block = edit_.document()->findBlockByNumber(i);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(ShownText(text));
}

void PlainTextMemo::appendLine() {
  QTextCursor cursor(edit_.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertBlock();
}

void PlainTextMemo::replaceFrom(std::int32_t first, const std::vector<std::string>& lines) {
  const QTextBlock block = edit_.document()->findBlockByNumber(first);
  if (!block.isValid() || lines.empty()) return;
  QString shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line feed becomes a line break of the field. Received control
    // bytes show as their pictures, so the only line feeds here are these.
    if (i > 0) shown += QLatin1Char('\n');
    shown += ShownText(lines[i]);
  }
  // One edit of the document: the field lays the end out once per tick.
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.insertText(shown);
}

void PlainTextMemo::empty() {
  edit_.clear();
}

std::int32_t PlainTextMemo::lineCount() const {
  return edit_.document()->blockCount();
}

void PlainTextMemo::showEnd() {
  QScrollBar* bar = edit_.verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace shell
