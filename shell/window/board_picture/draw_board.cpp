// Draws the picture of the board for the "Start" tab: a green board with the
// ATmega32 in its 40-pin socket, the FT232R beside its USB-B socket, the
// crystal with its two capacitors, the port headers and a few passives.
// Run at build time: draw_board <output.png>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kWidth = 388;
constexpr int kHeight = 314;

// The picture's surround and the boards' holes: the button face the window
// shows around it (the window lets the page show through this colour).
const QColor kButtonFace(212, 208, 200);
// Where the board's middle stands in the picture, and its size against the
// drawing's own 388 x 314.
constexpr qreal kBoardCentreX = 212;
constexpr qreal kBoardCentreY = 162;
constexpr qreal kBoardScale = 0.93;

const QColor kPcb(22, 110, 54);
const QColor kPcbEdge(12, 70, 34);
const QColor kTrace(40, 140, 70);
const QColor kCopper(196, 160, 80);
const QColor kSilk(236, 240, 230);
const QColor kChip(28, 28, 30);

// Liberation Sans, loaded by path, so that the picture's letters are the same
// whichever fonts the building machine has; its default sans stands in
// without the file.
QString LabelFamily() {
  static const QString family = [] {
    QString found;
    for (const char* file : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"}) {
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
      if (id >= 0 && found.isEmpty()) found = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return found.isEmpty() ? QStringLiteral("Sans Serif") : found;
  }();
  return family;
}

// A text inside its shape `r`: at `pixels`, or smaller where that would
// overrun the shape's edges.
void Label(QPainter& p, const QRectF& r, const QString& text, int pixels, const QColor& colour,
           bool bold = false, int flags = Qt::AlignCenter) {
  QFont font(LabelFamily());
  font.setBold(bold);
  for (qreal size = pixels; size >= 4; size -= 0.25) {
    // In points, so that it can shrink by a fraction of a pixel (the
    // picture is drawn at 96 dots per inch: 0.75 points to a pixel).
    font.setPointSizeF(size * 0.75);
    const QSizeF needed = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    if (needed.width() <= r.width() && needed.height() <= r.height() + 2) break;
  }
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, flags, text);
}

void Board(QPainter& p) {
  QPainterPath outline;
  outline.addRoundedRect(QRectF(8, 8, kWidth - 16, kHeight - 16), 10, 10);
  p.setPen(QPen(kPcbEdge, 3));
  p.setBrush(kPcb);
  p.drawPath(outline);
  // Mounting holes with their copper rings.
  for (QPointF c : {QPointF(26, 26), QPointF(kWidth - 26, 26), QPointF(26, kHeight - 26),
                    QPointF(kWidth - 26, kHeight - 26)}) {
    p.setPen(Qt::NoPen);
    p.setBrush(kCopper);
    p.drawEllipse(c, 8, 8);
    p.setBrush(kButtonFace);
    p.drawEllipse(c, 4.5, 4.5);
  }
}

void Traces(QPainter& p) {
  p.setPen(QPen(kTrace, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Data pins of the USB chip to the programming pins of the controller.
  for (int i = 0; i < 4; ++i) {
    QPainterPath path(QPointF(112, 128 + 8 * i));
    path.lineTo(140 + 6 * i, 128 + 8 * i);
    path.lineTo(140 + 6 * i, 226 - 6 * i);
    path.lineTo(176, 226 - 6 * i);
    p.drawPath(path);
  }
  // Port lines to the headers.
  for (int i = 0; i < 8; ++i) {
    p.drawLine(QPointF(316, 72 + 10 * i), QPointF(346, 72 + 10 * i));
    p.drawLine(QPointF(196 + 12 * i, 262), QPointF(196 + 12 * i, 276));
  }
}

void UsbSocket(QPainter& p) {
  QLinearGradient metal(0, 96, 0, 176);
  metal.setColorAt(0, QColor(220, 222, 226));
  metal.setColorAt(0.5, QColor(150, 152, 158));
  metal.setColorAt(1, QColor(200, 202, 206));
  p.setPen(QPen(QColor(90, 92, 96), 1));
  p.setBrush(metal);
  p.drawRect(QRectF(0, 106, 52, 60));
  p.setBrush(QColor(40, 40, 44));
  p.drawRect(QRectF(4, 116, 30, 40));
  p.setBrush(QColor(240, 240, 240));
  p.drawRect(QRectF(10, 126, 18, 20));
  Label(p, QRectF(0, 168, 60, 14), QStringLiteral("USB"), 10, kSilk, true);
}

void Ic(QPainter& p, const QRectF& body, int pinsPerSide, bool pinsOnLongSides, const QString& name,
        int namePixels) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 200, 204));
  const qreal pinLen = 5;
  if (pinsOnLongSides) {
    const qreal pitch = body.width() / pinsPerSide;
    for (int i = 0; i < pinsPerSide; ++i) {
      const qreal x = body.left() + pitch * (i + 0.25);
      p.drawRect(QRectF(x, body.top() - pinLen, pitch * 0.5, pinLen));
      p.drawRect(QRectF(x, body.bottom(), pitch * 0.5, pinLen));
    }
  } else {
    const qreal pitch = body.height() / pinsPerSide;
    for (int i = 0; i < pinsPerSide; ++i) {
      const qreal y = body.top() + pitch * (i + 0.25);
      p.drawRect(QRectF(body.left() - pinLen, y, pinLen, pitch * 0.5));
      p.drawRect(QRectF(body.right(), y, pinLen, pitch * 0.5));
    }
  }
  p.setPen(QPen(QColor(60, 60, 64), 1));
  p.setBrush(kChip);
  p.drawRoundedRect(body, 2, 2);
  Label(p, body, name, namePixels, QColor(210, 210, 210), true);
}

void Controller(QPainter& p) {
  // Socket under the DIP package.
  const QRectF socket(176, 46, 62, 212);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  p.setBrush(QColor(60, 60, 64));
  p.drawRect(socket);
  const QRectF body(184, 52, 46, 200);
  Ic(p, body, 20, false, QString(), 10);
  // Notch and pin-1 dot.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 64));
  p.drawChord(QRectF(199, 46, 16, 12), 180 * 16, 180 * 16);
  p.setBrush(QColor(90, 90, 94));
  p.drawEllipse(QPointF(191, 62), 2.5, 2.5);
  p.save();
  p.translate(body.center());
  p.rotate(90);
  Label(p, QRectF(-100, -20, 200, 22), QStringLiteral("ATmega32"), 15, QColor(225, 225, 225), true);
  Label(p, QRectF(-100, 2, 200, 16), QStringLiteral("16PU  0642"), 10, QColor(170, 170, 170));
  p.restore();
  Label(p, QRectF(170, 28, 76, 14), QStringLiteral("IC1"), 10, kSilk);
}

void Crystal(QPainter& p) {
  const QRectF can(252, 196, 54, 20);
  QLinearGradient shine(0, can.top(), 0, can.bottom());
  shine.setColorAt(0, QColor(240, 240, 244));
  shine.setColorAt(0.5, QColor(170, 172, 178));
  shine.setColorAt(1, QColor(225, 226, 230));
  p.setPen(QPen(QColor(110, 110, 116), 1));
  p.setBrush(shine);
  p.drawRoundedRect(can, 10, 10);
  // Inside the can's straight middle: its rounded ends leave no room for letters.
  Label(p, can.adjusted(can.height() / 2 - 4, 2, 4 - can.height() / 2, -2),
        QStringLiteral("8.000 MHz"), 9, QColor(40, 40, 40), true);
  Label(p, QRectF(252, 218, 54, 12), QStringLiteral("Q1"), 9, kSilk);
  // The two load capacitors.
  for (qreal x : {254.0, 284.0}) {
    p.setPen(QPen(QColor(120, 90, 40), 1));
    p.setBrush(QColor(214, 170, 80));
    p.drawRoundedRect(QRectF(x, 234, 18, 10), 3, 3);
  }
  Label(p, QRectF(250, 246, 60, 12), QStringLiteral("22p  22p"), 8, kSilk);
}

void Header(QPainter& p, QPointF origin, int pins, bool vertical, const QString& name,
            QPointF namePos) {
  const qreal pitch = 10;
  const QSizeF size = vertical ? QSizeF(12, pitch * pins + 2) : QSizeF(pitch * pins + 2, 12);
  p.setPen(QPen(QColor(10, 10, 10), 1));
  p.setBrush(QColor(34, 34, 36));
  p.drawRect(QRectF(origin, size));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 196, 90));
  for (int i = 0; i < pins; ++i) {
    const QPointF c =
        vertical ? origin + QPointF(6, 6 + pitch * i) : origin + QPointF(6 + pitch * i, 6);
    p.drawRect(QRectF(c - QPointF(2, 2), QSizeF(4, 4)));
  }
  Label(p, QRectF(namePos, QSizeF(40, 12)), name, 9, kSilk, true, Qt::AlignLeft);
}

void Passives(QPainter& p) {
  // Resistors: beige bodies with colour bands.
  const QColor bands[] = {QColor(150, 80, 20), QColor(20, 20, 20), QColor(200, 40, 30)};
  for (int i = 0; i < 3; ++i) {
    const QRectF r(72 + 28 * i, 212, 22, 8);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawLine(QPointF(r.left() - 4, r.center().y()), QPointF(r.right() + 4, r.center().y()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 196, 150));
    p.drawRoundedRect(r, 3, 3);
    for (int b = 0; b < 3; ++b)
      p.fillRect(QRectF(r.left() + 5 + 4 * b, r.top(), 2, r.height()), bands[b]);
  }
  Label(p, QRectF(66, 222, 90, 12), QStringLiteral("R1   R2   R3"), 8, kSilk, false, Qt::AlignLeft);
  // Power and activity LEDs.
  const QColor leds[] = {QColor(230, 40, 30), QColor(250, 210, 40)};
  for (int i = 0; i < 2; ++i) {
    const QPointF c(84 + 30 * i, 256);
    p.setPen(QPen(QColor(90, 20, 20), 1));
    p.setBrush(leds[i]);
    p.drawEllipse(c, 6, 6);
    p.setBrush(QColor(255, 255, 255, 140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c + QPointF(-2, -2), 2, 2);
  }
  Label(p, QRectF(70, 266, 70, 12), QStringLiteral("PWR  RxD"), 8, kSilk, false, Qt::AlignLeft);
  // Electrolytic capacitor of the supply.
  p.setPen(QPen(QColor(20, 20, 60), 1));
  p.setBrush(QColor(30, 50, 140));
  p.drawEllipse(QPointF(80, 62), 16, 16);
  p.setPen(QPen(QColor(200, 200, 220), 2));
  p.drawArc(QRectF(64, 46, 32, 32), 100 * 16, 60 * 16);
  Label(p, QRectF(60, 80, 44, 12),
        QString::fromUtf8("100\xC2\xB5"
                          "F"),
        8, kSilk);
  // Reset button.
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(180, 180, 186));
  p.drawRect(QRectF(262, 36, 30, 30));
  p.setBrush(QColor(30, 30, 30));
  p.drawEllipse(QPointF(277, 51), 9, 9);
  Label(p, QRectF(254, 68, 46, 12), QStringLiteral("RESET"), 8, kSilk);
}

void Titles(QPainter& p) {
  Label(p, QRectF(40, 290, 300, 14), QStringLiteral("KELDRA  TORVIK  board  V1.3"), 11, kSilk,
        true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(0, 0, kWidth, kHeight, kButtonFace);
    // The picture stands at the top left of its area, 32 pixels from the
    // tab page's left edge and 20 further from its right: the board is drawn
    // a little smaller and to the right within it, so that it stands in the
    // middle of the page.
    p.translate(kBoardCentreX, kBoardCentreY);
    p.scale(kBoardScale, kBoardScale);
    p.translate(-kWidth / 2.0, -kHeight / 2.0);
    Board(p);
    Traces(p);
    UsbSocket(p);
    Ic(p, QRectF(66, 118, 46, 46), 7, true, QStringLiteral("FT232R"), 10);
    Label(p, QRectF(66, 170, 46, 12), QStringLiteral("IC2"), 9, kSilk);
    Controller(p);
    Crystal(p);
    Header(p, QPointF(346, 64), 8, true, QStringLiteral("PA"), QPointF(344, 50));
    Header(p, QPointF(190, 276), 8, false, QStringLiteral("PB"), QPointF(170, 277));
    Header(p, QPointF(316, 140), 5, true, QStringLiteral("ISP"), QPointF(310, 196));
    Passives(p);
    Titles(p);
  }
  // 24-bit colour, no alpha: what the picture area expects.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  if (!rgb.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
