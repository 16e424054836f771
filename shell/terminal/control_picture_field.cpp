/*
 * Draws control characters as small boxes with their abbreviations in a plain text field. A
 * highlighter on the field's document makes each picture character transparent and spaces it out
 * to the width of its box; paintEvent then lets the base class draw the text and paints the boxes
 * into the gaps. Both sides take the letters from ControlPictureLetters and the width from
 * BoxWidth, so they must keep measuring with the same font.
 */
#include "shell/terminal/control_picture_field.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "shell/terminal/byte_glyphs.h"

namespace shell {
namespace {

// The abbreviations the Unicode control pictures U+2400..U+241F show.
constexpr const char* kControlLetters[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                             "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                             "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                             "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Room between the box's edge and its letters, and between the box and the
// characters beside it.
constexpr qreal kPadding = 2;
constexpr qreal kAir = 1;

qreal BoxWidth(const QFontMetricsF& metrics, const QString& letters) {
  return metrics.horizontalAdvance(letters) + 2 * kPadding;
}

// Leaves the field's own picture undrawn and widens its place to the box the
// field draws there.
class PictureSpace : public QSyntaxHighlighter {
 public:
  explicit PictureSpace(QPlainTextEdit& field)
      : QSyntaxHighlighter(field.document()), field_(field) {}

 protected:
  void highlightBlock(const QString& text) override {
    const QFontMetricsF metrics(field_.font());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QString letters = ControlPictureLetters(text.at(i));
      if (letters.isEmpty()) continue;
      QTextCharFormat format;
      format.setForeground(Qt::transparent);
      // With letters 14 wide and a picture 8 wide, the box is 18, with air 20, so 12 is added to
      // the picture's advance.
      const qreal extra =
          BoxWidth(metrics, letters) + 2 * kAir - metrics.horizontalAdvance(text.at(i));
      if (extra > 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(extra);
      }
      setFormat(static_cast<int>(i), 1, format);
    }
  }

 private:
  QPlainTextEdit& field_;
};

}  // namespace

// ByteForGlyph also answers for ordinary characters, so the code is checked again: 'A' gives 0x41
// and ends as empty, U+240D gives 13 and so "CR".
QString ControlPictureLetters(QChar ch) {
  const std::optional<std::uint8_t> code = ByteForGlyph(ch.unicode());
  if (!code) return {};
  if (*code < 0x20) return QString::fromLatin1(kControlLetters[*code]);
  if (*code == 0x7F) return QStringLiteral("DEL");
  return {};
}

ControlPictureField::ControlPictureField(QWidget* parent) : QPlainTextEdit(parent) {
  // The document becomes the highlighter's parent and deletes it, so no pointer is kept here.
  new PictureSpace(*this);
}

void ControlPictureField::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // The boxes' widths follow the field's font.
  if (event->type() == QEvent::FontChange) {
    // The spacing is stored in the formats, so it would keep the old font's widths until the
    // blocks are highlighted again.
    for (auto* space : document()->findChildren<QSyntaxHighlighter*>()) space->rehighlight();
  }
}

void ControlPictureField::paintEvent(QPaintEvent* event) {
  // The text comes first, as the boxes are painted over it.
  QPlainTextEdit::paintEvent(event);
  const QFontMetricsF metrics(font());
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const QTextCursor selection = textCursor();
  const QPointF offset = contentOffset();
  const int bottom = viewport()->height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF area = blockBoundingGeometry(block).translated(offset);
    // Blocks run downwards, so the first one below the viewport ends the loop.
    if (area.top() > bottom) break;
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QString letters = ControlPictureLetters(text.at(i));
      if (letters.isEmpty()) continue;
      // A wrapped block has several lines; x and baseline must come from the one holding this
      // character.
      const QTextLine line = layout->lineForTextPosition(static_cast<int>(i));
      if (!line.isValid()) continue;
      const qreal left = area.left() + line.cursorToX(static_cast<int>(i)) + kAir;
      const qreal baseline = area.top() + line.y() + line.ascent();
      // The box reaches from above the capitals to below the baseline, within
      // the line.
      const qreal top = std::max(area.top() + line.y(), baseline - metrics.capHeight() - kPadding);
      const qreal height =
          std::min(area.top() + line.y() + line.height(), baseline + kPadding) - top;
      const QRectF box(left, top, BoxWidth(metrics, letters), height);
      const int at = block.position() + static_cast<int>(i);
      // The selection's end is exclusive: with 3 to 5 selected, positions 3 and 4 are highlighted.
      const bool selected = at >= selection.selectionStart() && at < selection.selectionEnd();
      const QColor ink = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
      const QColor paper = palette().color(selected ? QPalette::Highlight : QPalette::Base);
      painter.setPen(Qt::NoPen);
      // The colours are swapped against normal text: the box takes the text colour, its letters
      // the background.
      painter.setBrush(ink);
      painter.drawRoundedRect(box, kPadding, kPadding);
      painter.setPen(paper);
      painter.drawText(QPointF(left + kPadding, baseline), letters);
    }
  }
}

}  // namespace shell
